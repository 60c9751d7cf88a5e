// pw5150-static-files FOLDER: writes the files the package ships for systemd and D-Bus, as registration writes them.
//
// The service's template unit and the bus policies of the ten program copies'
// bus names come from the same code that registration runs, so that what the
// package ships and what a registration writes never differ.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bus_files.h"
#include "hal/coclasses.h"
#include "unit_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pw5150-static-files FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path out = fs::absolute(argv[1]);
  // Registration writes the bus files under $PW5150_ROOT/dbus for a private
  // bus; the policy there is the system bus's policy too.
  const fs::path scratch = out / "scratch";
  fs::create_directories(scratch);
  ::setenv("PW5150_ROOT", scratch.c_str(), 1);
  ::unsetenv("PW5150_BUS_ADDRESS");
  for (const pw::com::CLSID& clsid : pw::hal::kScannerCoclasses) {
    if (pw::com::FAILED(pw::hal::service::WriteBusFiles(clsid, u"/PW5150HS"))) {
      std::fprintf(stderr, "pw5150-static-files: cannot write the bus files under %s\n", scratch.c_str());
      return 1;
    }
  }
  fs::create_directories(out / "dbus-1/system.d");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch)) {
    if (entry.path().extension() == ".conf" && entry.path().filename().string().rfind("com.lumora.KELHAL.", 0) == 0) {
      fs::copy_file(entry.path(), out / "dbus-1/system.d" / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
  fs::remove_all(scratch);
  fs::create_directories(out / "systemd/system");
  // Marked as the package's, so that registration, which writes the same
  // template where none is installed, never replaces or removes this one.
  std::ofstream(out / "systemd/system/pw5150hs@.service")
      << "# Installed with the package; registration of a program copy leaves it in place.\n"
      << pw::platform::service::TemplateUnitText();
  return 0;
}
