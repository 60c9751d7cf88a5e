// pw5150-static-files FOLDER: writes the files the package ships for systemd and D-Bus, as registration writes them.
//
// The service's template unit and the bus policies of the ten program copies'
// bus names come from the same code that registration runs, so that what the
// package ships and what a registration writes never differ but for the line
// that marks the package's.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bus_files.h"
#include "bus_name.h"
#include "hal/coclasses.h"
#include "install_layout.h"
#include "unit_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pw5150-static-files FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path out = fs::absolute(argv[1]);
  // The package's policies say they are the package's, so that registering
  // and unregistering a copy, which writes and removes its own beside them,
  // leaves them in place.
  for (const pw::com::CLSID& clsid : pw::hal::kScannerCoclasses) {
    const std::string name = pw::hal::bus::BusNameOf(clsid);
    const fs::path file = out / pw::install::BusPolicy(name);
    fs::create_directories(file.parent_path());
    std::ofstream policy(file);
    policy << pw::hal::service::PackagePolicyText(name);
    if (!policy.flush()) {
      std::fprintf(stderr, "pw5150-static-files: cannot write the bus policies under %s\n", out.c_str());
      return 1;
    }
  }
  fs::create_directories(out / "systemd/system");
  // Marked as the package's, so that registration, which writes the same
  // template where none is installed, never replaces or removes this one.
  std::ofstream(out / "systemd/system/pw5150hs@.service")
      << "# Installed with the package; registration of a program copy leaves it in place.\n"
      << pw::platform::service::TemplateUnitText();
  // The boot step's unit (written by the install, which knows the prefix) is
  // enabled by a link the package ships, as `systemctl enable` makes it: one
  // of the installed files, so the uninstall takes it away with the rest.
  const fs::path wants = out / "systemd/system/multi-user.target.wants";
  std::error_code failed;
  fs::create_directories(wants, failed);
  fs::remove(wants / "pw5150-objects.service", failed);
  fs::create_symlink("../pw5150-objects.service", wants / "pw5150-objects.service", failed);
  if (failed) {
    std::fprintf(stderr, "pw5150-static-files: cannot link the boot step's unit under %s: %s\n", wants.c_str(),
                 failed.message().c_str());
    return 1;
  }
  return 0;
}
