// Where the scan client finds its drivers: beside the installed program, else in the build tree it runs from.
#include "engine_location.h"

#include "beside_program.h"
#include "inproc_servers.h"

namespace pw::scan {

std::filesystem::path EngineLibraryPath() {
  return devinstall::FindBesideProgram(PW5150_ENGINE_FROM_BINDIR, PW5150_ENGINE_IN_BUILD);
}

std::filesystem::path LldLibraryPath() {
  return devinstall::FindBesideProgram(PW5150_LLD_FROM_BINDIR, PW5150_LLD_IN_BUILD);
}

std::filesystem::path InprocHalLibraryPath() { return devinstall::InprocHalLibrary(); }

std::filesystem::path BufferClassesLibraryPath() { return devinstall::BufferClassesLibrary(); }

}  // namespace pw::scan
