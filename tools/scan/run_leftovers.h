// What a scan run has made that must not outlive it unfinished: pages in the making and folders made for pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace pw::scan {

// One per process: a run that is cut short (a signal, a stall) removes what
// the record holds from any thread, while the run goes on writing pages.
class RunLeftovers {
 public:
  static RunLeftovers& Process();

  // A hidden page file now being written; false once the run is being ended
  // (the caller then drops the file itself).
  bool AddPart(const std::string& part);
  // Gives the part its page's name (`page`, which must not exist) and drops
  // it from the record, so that no end of the run can take the page away
  // half named. 0, or the errno of the failed step.
  int PublishPart(const std::string& part, const std::filesystem::path& page);
  // The part is gone by the writer's hand.
  void DropPart(const std::string& part);

  // Folders this run made for its pages, outermost first; removed at the end
  // of the run when they hold nothing.
  void AddMadeFolders(const std::vector<std::filesystem::path>& folders);
  // The folder whose pages the run reports.
  void SetPageFolder(const std::filesystem::path& folder);

  // Removes every part and every made folder that is empty; from then on no
  // part may be added. The number of whole pages the page folder holds.
  std::uint32_t EndRun();
  // What a user reads when the run was cut short: how many whole pages were
  // kept, and where.
  std::string KeptPages(std::uint32_t pages) const;

 private:
  RunLeftovers() = default;

  mutable std::mutex mutex_;
  std::vector<std::string> parts_;
  std::vector<std::filesystem::path> made_folders_;
  std::filesystem::path page_folder_;
  bool ended_ = false;
};

}  // namespace pw::scan
