// Registering the in-process servers a HAL client creates by class: the in-process HAL and the buffer classes.
#include "inproc_servers.h"

#include <cstdio>

#include "beside_program.h"
#include "command_parse.h"
#include "platform/com/hresult.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "platform/win_error.h"

namespace pw::devinstall {

std::string RegisterInprocServer(const std::filesystem::path& server) {
  if (server.empty()) return "the library is missing (install the stack)";
  platform::dylib::Library library = platform::dylib::Library::Open(server);
  auto registrar = library.Function<com::DllRegisterServerFunction>(com::kDllRegisterServerName);
  if (registrar == nullptr) return "cannot load " + server.string();
  if (const com::HRESULT hr = registrar(); com::FAILED(hr)) {
    // The class keys live in the machine's registry, which only root changes;
    // the registrar answers a key it cannot write with SELFREG_E_CLASS.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return server.string() + " could not register its classes (" + code + ")" +
           NeedsRootHint(hr == com::E_ACCESSDENIED || hr == com::SELFREG_E_CLASS ? win::ERROR_ACCESS_DENIED : 0);
  }
  return {};
}

std::filesystem::path InprocHalLibrary() { return FindBesideProgram(PW_INPROC_FROM_BINDIR, PW_INPROC_IN_BUILD); }

std::filesystem::path BufferClassesLibrary() {
  return FindBesideProgram(PW_VBUFFER_FROM_BINDIR, PW_VBUFFER_IN_BUILD);
}

int RegisterInprocServers(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  cli::CommandLine line;
  if (const auto done = ParseCommand(line, args, out, err)) return *done;
  for (const std::filesystem::path& server : {InprocHalLibrary(), BufferClassesLibrary()}) {
    if (const std::string failed = RegisterInprocServer(server); !failed.empty()) {
      err << "pw5150-devinstall: " << failed << "\n";
      return 1;
    }
    out << "registered " << server.string() << "\n";
  }
  return 0;
}

}  // namespace pw::devinstall
