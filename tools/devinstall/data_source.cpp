// The TWAIN data source an installed scanner is given.
#include "data_source.h"

#include "beside_program.h"

namespace pw::devinstall {

std::filesystem::path DataSourceLibrary() { return FindBesideProgram(PW_TWAINDS_FROM_BINDIR, PW_TWAINDS_IN_BUILD); }

}  // namespace pw::devinstall
