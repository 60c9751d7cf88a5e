// The in-process HAL's module constants: the replacement values of its registrar scripts.
#pragma once

namespace pw::hal::inproc {

inline constexpr const char* kShortName = "PW5150";
inline constexpr const char* kAppId = "{00248BD7-BDE7-4492-BD1B-4C96494FFFBF}";
inline constexpr const char* kHalClsid = "{0EAC82D6-929F-44A7-9605-ACF422102D9C}";
inline constexpr const char* kTlbId = "{1E60A592-D2E1-4F47-9C01-157DC1ED72FF}";
inline constexpr const char* kModuleCategoryId = "{8457C2BA-C251-4067-96A9-020BBA31B91B}";
inline constexpr const char* kInprocName = "PW5150IP";
inline constexpr const char* kTypeLibraryHelp = "KELHALPW5150InProc 1.0 Type Library";

}  // namespace pw::hal::inproc
