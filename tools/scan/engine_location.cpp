// Where the scan client finds its drivers: beside the installed program, else in the build tree it runs from.
#include "engine_location.h"

#include "beside_program.h"

namespace pw::scan {

std::filesystem::path EngineLibraryPath() {
  return devinstall::FindBesideProgram(PW5150_ENGINE_FROM_BINDIR, PW5150_ENGINE_IN_BUILD);
}

std::filesystem::path LldLibraryPath() {
  return devinstall::FindBesideProgram(PW5150_LLD_FROM_BINDIR, PW5150_LLD_IN_BUILD);
}

std::filesystem::path InprocHalLibraryPath() {
  return devinstall::FindBesideProgram(PW5150_INPROC_FROM_BINDIR, PW5150_INPROC_IN_BUILD);
}

std::filesystem::path BufferClassesLibraryPath() {
  return devinstall::FindBesideProgram(PW5150_VBUFFER_FROM_BINDIR, PW5150_VBUFFER_IN_BUILD);
}

}  // namespace pw::scan
