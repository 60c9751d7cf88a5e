// Registers the buffer classes' server in the test's registry, as set-up does on an installed system.
#pragma once

#include <string>

#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"

namespace pw::vbuffer::testing {

// True when the server at `path` loaded and wrote its classes.
inline bool RegisterBufferClasses(const std::string& path) {
  dylib::Library server = dylib::Library::Open(path);
  auto registrar = server.Function<com::DllRegisterServerFunction>(com::kDllRegisterServerName);
  return registrar != nullptr && com::SUCCEEDED(registrar());
}

}  // namespace pw::vbuffer::testing
