// The platform layers' namespaces: each layer is pw::platform::<layer>.
//
// The short names (pw::registry, pw::com ...) stay as aliases for the callers
// outside platform/ that were written against them.
#pragma once

namespace pw::platform::com {}
namespace pw::platform::dylib {}
namespace pw::platform::registry {}
namespace pw::platform::stillimage {}
namespace pw::platform::win {}

namespace pw {
namespace com = platform::com;
namespace dylib = platform::dylib;
namespace registry = platform::registry;
namespace stillimage = platform::stillimage;
namespace win = platform::win;
}  // namespace pw
