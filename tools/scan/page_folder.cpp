// The folder one scan's pages go to, and the page file names that keep their order.
#include "page_folder.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace pw::scan {

namespace {

bool IsPageFile(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with("page-") && (name.ends_with(".png") || name.ends_with(".jpg"));
}

}  // namespace

std::string PageFileName(std::uint32_t sheet, PageSide side, const char* extension) {
  char name[64];
  std::snprintf(name, sizeof name, "page-%03u-%s.%s", static_cast<unsigned>(sheet), SideName(side), extension);
  return name;
}

std::filesystem::path MakeRunFolder() {
  const char* root = std::getenv("PW5150_ROOT");
  const std::filesystem::path scans =
      (root != nullptr && *root != '\0' ? std::filesystem::path(root) : std::filesystem::current_path()) / "scans";
  std::filesystem::create_directories(scans);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "scan-%Y%m%d-%H%M%S", &local);
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::filesystem::path folder =
        scans / (attempt == 1 ? std::string(stamp) : std::string(stamp) + "-" + std::to_string(attempt));
    // create_directory answers false for a folder that exists: another run took that name.
    if (std::filesystem::create_directory(folder)) return folder;
  }
  throw std::filesystem::filesystem_error("no free folder name for this scan", scans,
                                          std::make_error_code(std::errc::file_exists));
}

std::string PrepareFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot make the folder " + folder.string() + ": " + error.message();
  if (!std::filesystem::is_directory(folder, error)) return folder.string() + " is not a folder";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (IsPageFile(entry.path())) {
      return folder.string() + " already holds scanned pages (" + entry.path().filename().string() +
             "): choose an empty folder";
    }
  }
  if (error) return "cannot read the folder " + folder.string() + ": " + error.message();
  return {};
}

}  // namespace pw::scan
