// The results the store leaves in lastResult, named for what happened.
#pragma once

#include "platform/com/hresult.h"

namespace pw::support::xml {

inline constexpr com::HRESULT kDone = com::S_OK;
// Nothing matched, nothing to read, or the text did not parse: a normal "no".
inline constexpr com::HRESULT kNothing = com::S_FALSE;
// A name, path or text the document cannot take.
inline constexpr com::HRESULT kBadArgument = com::E_INVALIDARG;
// The step makes no sense here: no document, no context, wrong kind of node.
inline constexpr com::HRESULT kNotPossible = com::E_FAIL;

}  // namespace pw::support::xml
