// The hardware property-page exports of libPW5150ZR.so, as a property-sheet host binds them by name.
#pragma once

#include <cstdint>

#include "platform/com/bstr.h"

namespace pw::configpanel {

// Called with (context, 1) when the user changes an option Apply must save.
using PageChangedCallback = void (*)(void* context, std::int32_t changed);

// Window handles are QWidget pointers on this platform.
using GetHWPPCountFn = std::int32_t (*)();
using GetHWPPNameFn = std::int32_t (*)(std::int32_t index, com::BSTR* name);
using CreateHWPropPageFn = std::int32_t (*)(std::int32_t index, void* pluginModule, void* pageWindow, void* context,
                                            const char16_t* objectClassId, const char16_t* serviceClassId,
                                            PageChangedCallback changed);
using DestroyHWPropPageFn = void (*)(std::int32_t index);
using ApplyChangesFn = std::int32_t (*)(std::int32_t index);

inline constexpr const char* kGetHWPPCount = "GetHWPPCount";
inline constexpr const char* kGetHWPPName = "GetHWPPName";
inline constexpr const char* kCreateHWPropPage = "CreateHWPropPage";
inline constexpr const char* kDestroyHWPropPage = "DestroyHWPropPage";
inline constexpr const char* kApplyChanges = "ApplyChanges";

}  // namespace pw::configpanel
