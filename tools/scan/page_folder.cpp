// The folder one scan's pages go to, and the page file names that keep their order.
#include "page_folder.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace pw::scan {

// Only the name is tested: any entry named page-….png or page-….jpg counts, whatever it holds.
bool IsPageFile(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with("page-") && (name.ends_with(".png") || name.ends_with(".jpg"));
}

std::string PageFileName(std::uint32_t sheet, PageSide side, const char* extension) {
  char name[64];
  // Sheet 7 becomes page-007-…, so names sort in sheet order while sheet numbers stay below 1000.
  std::snprintf(name, sizeof name, "page-%03u-%s.%s", static_cast<unsigned>(sheet), SideName(side), extension);
  return name;
}

std::filesystem::path MakeRunFolder(std::vector<std::filesystem::path>* made) {
  // An empty PW5150_ROOT counts as unset, like a missing one.
  const char* root = std::getenv("PW5150_ROOT");
  const std::filesystem::path scans =
      (root != nullptr && *root != '\0' ? std::filesystem::path(root) : std::filesystem::current_path()) / "scans";
  std::error_code absent;
  // Asked with an error_code, so a path that cannot be checked reads as absent; only a scans
  // folder this call made is reported in made.
  const bool had_scans = std::filesystem::exists(scans, absent);
  // Without an error_code this throws filesystem_error when scans cannot be made.
  std::filesystem::create_directories(scans);
  if (made != nullptr && !had_scans) made->push_back(scans);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // The stamp has one-second resolution in local time: two runs started in the same second share
  // it, and the loop gives the later one a numbered suffix.
  std::strftime(stamp, sizeof stamp, "scan-%Y%m%d-%H%M%S", &local);
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::filesystem::path folder =
        scans / (attempt == 1 ? std::string(stamp) : std::string(stamp) + "-" + std::to_string(attempt));
    // create_directory answers false for a folder that exists: another run took that name.
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) {
      if (made != nullptr) made->push_back(folder);
      return folder;
    }
    // A run that failed beside this one removed the scans folder it made: it is made again.
    if (error == std::errc::no_such_file_or_directory) {
      std::filesystem::create_directories(scans);
      // The same name is tried again after the scans folder is remade, so this case does not use
      // up an attempt.
      --attempt;
    } else if (error) {
      throw std::filesystem::filesystem_error("cannot make a folder for the pages", folder, error);
    }
  }
  // Reached only when the plain stamp and every suffix up to -1000 were already taken.
  throw std::filesystem::filesystem_error("no free folder name for this scan", scans,
                                          std::make_error_code(std::errc::file_exists));
}

std::string MakeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made) {
  std::error_code error;
  // The folders missing now are the ones this call makes.
  std::vector<std::filesystem::path> missing;
  // Walks up from the normalized absolute path, stopping at the first component that exists in any
  // form, even a dangling symlink; for /a/b/c with only /a present, missing ends as /a/b then
  // /a/b/c.
  for (std::filesystem::path at = std::filesystem::absolute(folder, error).lexically_normal();
       !error && at.has_relative_path(); at = at.parent_path()) {
    // A path ending in a separator has no filename; that step is skipped and the walk goes on to
    // its parent.
    if (!at.has_filename()) continue;
    std::error_code absent;
    if (std::filesystem::symlink_status(at, absent).type() != std::filesystem::file_type::not_found) break;
    missing.insert(missing.begin(), at);
  }
  // An error from absolute only ends the walk; the folders are still made.
  error.clear();
  std::filesystem::create_directories(folder, error);
  for (const std::filesystem::path& at : missing) {
    // Only those that are folders now are reported, so a failure partway still lists what was
    // made.
    if (std::filesystem::is_directory(at)) made.push_back(at);
  }
  if (error) return "cannot make the folder " + folder.string() + ": " + error.message();
  return {};
}

void RemoveEmptyFolders(const std::vector<std::filesystem::path>& made) {
  std::error_code error;
  // Innermost first, so a parent left empty by removing its child is removed as well.
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
    // The error_code forms leave a folder that cannot be checked or removed in place without
    // throwing.
    if (std::filesystem::is_empty(*folder, error)) std::filesystem::remove(*folder, error);
  }
}

std::string PrepareFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>* made) {
  std::vector<std::filesystem::path> made_now;
  const std::string unmade = MakeFolders(folder, made_now);
  // What was made is passed on before the error check, so the caller can remove it even when
  // making failed.
  if (made != nullptr) made->insert(made->end(), made_now.begin(), made_now.end());
  if (!unmade.empty()) return unmade;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return folder.string() + " is not a folder";
  // With an error_code, a folder that cannot be listed yields no entries and the error is reported
  // below.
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
