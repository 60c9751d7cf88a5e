// The module's registration: its constants, the scripts it runs and the per-user switch of DllInstall.
#pragma once

#include "platform/com/hresult.h"

namespace pw::qppw5150 {

inline constexpr const char16_t* kAppId = u"{BD2C3F9A-7690-4046-8264-F9A672EF3BBE}";
inline constexpr const char16_t* kModuleName = u"QPPW5150";
inline constexpr const char16_t* kShortName = u"PW5150";
inline constexpr const char16_t* kQp4HalClsid = u"{EC335E72-56AF-41C6-A11B-047425325AF3}";
inline constexpr const char16_t* kTlbId = u"{45FDCE84-1568-46FF-91D7-E5DD40630603}";
inline constexpr const char16_t* kModuleCategoryId = u"{7E8EE208-5384-4BCF-8DA0-5F4ECA43D2A0}";
inline constexpr std::uint32_t kAppIdScript = 101;
inline constexpr std::uint32_t kClassScript = 102;

// Registration by scripts 101 and 102 and the type-library keys; each step
// only after the one before succeeded.
com::HRESULT RegisterModule();
// The class entries and the type-library keys, then the AppID entries; the first failure.
// Of the AppID entries only QPPW5150.DLL goes: HKCR\AppID and the module's
// AppID key {BD2C3F9A-...} with its name "QPPW5150" stay (script 101 marks them
// NoRemove), as other modules may share them.
com::HRESULT UnregisterModule();
// From DllInstall "user": the scripts' HKCR becomes HKCU\Software\Classes for the rest of the process.
void SetPerUser();

}  // namespace pw::qppw5150
