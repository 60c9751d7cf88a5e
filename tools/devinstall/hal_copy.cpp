// Making, refreshing and registering HAL service program copies, and writing a private bus configuration.
#include "hal_copy.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "beside_program.h"
#include "command_parse.h"
#include "copy_run.h"
#include "file_copy.h"
#include "inproc_servers.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/win_error.h"
#include "private_bus.h"
#include "saved_state.h"
#include "service_digit.h"
#include "support/util/search_path.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::devinstall {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCopyPrefix = "PW5150HS_";

bool FourDigits(const std::string& text) {
  return text.size() == 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Puts `program` at `copy` in one step, so that a running copy keeps its file
// and a new start gets the new one: a hard link where the file system allows,
// else a copy.
std::error_code ReplaceCopy(const fs::path& program, const fs::path& copy) {
  std::error_code error;
  const fs::path fresh = copy.parent_path() / ("." + copy.filename().string() + ".new");
  fs::remove(fresh, error);
  fs::create_hard_link(program, fresh, error);
  if (error) error = CopyToNewFile(program, fresh);
  if (!error) fs::rename(fresh, copy, error);
  // Also after a rename that succeeded: when the copy is already a link to the
  // program, the new name and the old are one file and rename leaves both.
  std::error_code ignored;
  fs::remove(fresh, ignored);
  return error;
}

// A program copy made again, its earlier file kept under a second name until
// the new one is registered: a registration that fails puts the earlier one
// back, and a copy that was not there goes again.
class CopyReplacement {
 public:
  explicit CopyReplacement(fs::path copy)
      : copy_(std::move(copy)), kept_(copy_.parent_path() / ("." + copy_.filename().string() + ".old")) {}
  CopyReplacement(const CopyReplacement&) = delete;
  CopyReplacement& operator=(const CopyReplacement&) = delete;
  ~CopyReplacement() {
    std::error_code ignored;
    if (had_earlier_) fs::remove(kept_, ignored);
  }

  // Puts `program` at the copy's place, the earlier copy kept; empty, or why not.
  std::error_code Make(const fs::path& program) {
    std::error_code error;
    fs::remove(kept_, error);
    if (fs::exists(fs::symlink_status(copy_, error))) {
      fs::create_hard_link(copy_, kept_, error);
      if (error) return error;
      had_earlier_ = true;
    }
    made_ = true;
    return ReplaceCopy(program, copy_);
  }
  bool had_earlier() const { return had_earlier_; }

  void PutBack() {
    if (!made_) return;
    made_ = false;
    std::error_code ignored;
    if (had_earlier_) {
      fs::rename(kept_, copy_, ignored);
    } else {
      fs::remove(copy_, ignored);
    }
  }

 private:
  fs::path copy_;
  fs::path kept_;
  bool had_earlier_ = false;
  bool made_ = false;
};

// The buffer classes hal registers, as they are before it does: a hal that
// fails puts them back, so that a first one leaves no class behind. Both
// trees the classes root merges are kept, wherever the server's writes land.
hal::service::SavedState SaveBufferClasses() {
  hal::service::SavedState saved;
  for (const com::CLSID& clsid : {vbuffer::kClsidVBuffer, vbuffer::kClsidRasterBlocks, vbuffer::kClsidRasterBlockDescriptor}) {
    const std::u16string path = u"Software\\Classes\\CLSID\\" + com::FormatGuidU16(clsid);
    saved.SaveKey(registry::HKEY_LOCAL_MACHINE, path);
    saved.SaveKey(registry::HKEY_CURRENT_USER, path);
  }
  return saved;
}

std::string Describe(const fs::path& program, const fs::path& copy, const std::error_code& error) {
  std::error_code ignored;
  if (!fs::is_regular_file(program, ignored)) {
    return "the service program " + program.string() + " is missing (install the stack, or name it with --program)";
  }
  std::error_code unsized;
  const std::uintmax_t needed = fs::file_size(program, unsized);
  const bool full = error == std::errc::no_space_on_device && !unsized;
  return "cannot make " + copy.string() + ": " + (full ? DiskFullWords(copy.parent_path(), needed) : error.message());
}

}  // namespace

fs::path ProgramFolder() { return support::ProgramFilesFolder(); }

fs::path DefaultServiceProgram() {
  fs::path program = FindBesideProgram(PW_HAL_SERVICE_FROM_BINDIR, PW_HAL_SERVICE_IN_BUILD);
  // Named even when missing, so that the failure says what is missing.
  return program.empty() ? fs::path(PW_HAL_SERVICE_FROM_BINDIR).filename() : program;
}

int InstallHalCopy(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string instance;
  std::optional<std::size_t> digit;
  fs::path program;
  // As a service the copy makes the device-online event and watches its
  // device; a plain local server does neither.
  bool local_server = false;
  cli::CommandLine line;
  line.Option("--instance",
              [&](const std::string& v) -> std::string {
                instance = v;
                return FourDigits(v) ? "" : "takes four digits, such as 0000, not '" + v + "'";
              })
      .Option("--digit", [&](const std::string& v) { return cli::ReadNumber(v, 0, 9, digit.emplace()); })
      .Option("--program", [&](const std::string& v) {
        std::string text;
        std::string problem = cli::ReadText(v, text);
        program = fs::absolute(text);
        return problem;
      })
      .Flag("--local-server", [&] { local_server = true; });
  if (const auto done = ParseCommand(line, args, out, err)) return *done;
  if (instance.empty()) {
    err << "pw5150-devinstall: hal needs --instance NNNN\n\n" << kUsage;
    return 2;
  }
  // A copy serves the device of its instance: without one it could not
  // register, and nothing is made for it.
  if (registry::Key device; device.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance),
                                        registry::KEY_READ) == win::ERROR_FILE_NOT_FOUND) {
    err << "pw5150-devinstall: no installed device has instance " << instance
        << " (`pw5150-devinstall list` shows them)\n";
    return 1;
  }
  // Each scanner's copy takes a service identity of its own: a second copy of
  // a digit would take over the first one's class, AppID and bus name, and
  // the first scanner's clients would scan the second one.
  const DigitHolders holders = HoldersOfDigits(instance);
  if (digit && !holders.other[*digit].empty()) {
    const std::optional<std::size_t> free = ChooseDigit(holders, instance);
    err << "pw5150-devinstall: digit " << *digit << " is held by " << holders.other[*digit] << ": "
        << (free ? "leave --digit out, or name a free one such as " + std::to_string(*free)
                 : std::string("every digit is held by another scanner's copy"))
        << "\n";
    return 1;
  }
  if (!digit) digit = ChooseDigit(holders, instance);
  if (!digit) {
    err << "pw5150-devinstall: every one of the ten service digits is held by another scanner's copy; "
           "remove a scanner (pw5150-devinstall remove) to free one\n";
    return 1;
  }
  if (program.empty()) program = DefaultServiceProgram();
  const fs::path copy = ProgramFolder() / (std::string(kCopyPrefix) + instance + "_" + std::to_string(*digit));
  // A hal that fails leaves everything as it found it: the copy puts its own
  // registration back, this puts back the buffer classes and the copy's file.
  const hal::service::SavedState classes_before = SaveBufferClasses();
  CopyReplacement earlier(copy);
  const auto fail = [&](const std::string& why) {
    earlier.PutBack();
    classes_before.Restore();
    err << "pw5150-devinstall: " << why << "\n";
    return 1;
  };
  // A copy reads its pages into buffers it creates by class: without them
  // registered it cannot serve a single Read.
  if (const std::string failed = RegisterInprocServer(BufferClassesLibrary()); !failed.empty()) return fail(failed);
  std::error_code error;
  fs::create_directories(ProgramFolder(), error);
  if (!error) error = earlier.Make(program);
  if (error) {
    return fail(Describe(program, copy, error) +
                NeedsRootHint(error == std::errc::permission_denied ? win::ERROR_ACCESS_DENIED : 0));
  }
  const char* registration = local_server ? "-RegServer" : "-Service";
  if (const CopyRun run = RunCopy(copy, registration); run.exit_code != 0) {
    const std::string kept = earlier.had_earlier() ? "the copy and its registration stay as they were" : "nothing of it stays";
    return fail(DescribeCopyFailure(copy, registration, run) + "; " + kept);
  }
  out << "registered " << copy.string() << (local_server ? "" : " as a service") << "\n";
  return 0;
}

std::vector<fs::path> HalCopiesOf(const std::string& instance) {
  std::vector<fs::path> copies;
  const std::string prefix = std::string(kCopyPrefix) + instance + "_";
  std::error_code error;
  for (fs::directory_iterator it(ProgramFolder(), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 1 && name.starts_with(prefix) && std::isdigit(static_cast<unsigned char>(name.back()))) {
      copies.push_back(it->path());
    }
  }
  return copies;
}

int RemoveHalCopies(const std::string& instance, std::ostream& out, std::ostream& err) {
  int failed = 0;
  for (const fs::path& copy : HalCopiesOf(instance)) {
    // The copy itself knows what its registration made (its unit, drop-in
    // and link, its bus files and class keys) and undoes exactly that.
    const CopyRun run = RunCopy(copy, "-UnregServer");
    std::error_code error;
    if (run.exit_code == 0) fs::remove(copy, error);
    if (run.exit_code != 0 || error) {
      err << "pw5150-devinstall: cannot remove " << copy.string() << ": "
          << (run.exit_code != 0 ? DescribeCopyFailure(copy, "-UnregServer", run)
                                 : error.message() + NeedsRootHint(error == std::errc::permission_denied
                                                                       ? win::ERROR_ACCESS_DENIED
                                                                       : 0))
          << "\n";
      ++failed;
      continue;
    }
    out << "removed " << copy.string() << "\n";
  }
  return failed;
}

int RefreshHalCopies(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  fs::path program;
  cli::CommandLine line;
  line.Option("--program", [&](const std::string& v) {
    std::string text;
    std::string problem = cli::ReadText(v, text);
    program = fs::absolute(text);
    return problem;
  });
  if (const auto done = ParseCommand(line, args, out, err)) return *done;
  if (program.empty()) program = DefaultServiceProgram();
  std::error_code error;
  int failed = 0;
  // A folder that does not exist holds no copies to refresh.
  for (fs::directory_iterator it(ProgramFolder(), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kCopyPrefix, 0) != 0 || !it->is_regular_file(error)) continue;
    if (const std::error_code replaced = ReplaceCopy(program, it->path())) {
      err << "pw5150-devinstall: " << Describe(program, it->path(), replaced) << "\n";
      ++failed;
      continue;
    }
    out << "refreshed " << it->path().string() << "\n";
  }
  return failed == 0 ? 0 : 1;
}

int WriteBusConfig(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  cli::CommandLine line;
  if (const auto done = ParseCommand(line, args, out, err)) return *done;
  const fs::path file = hal::service::WritePrivateBusConfig();
  if (file.empty()) {
    err << "pw5150-devinstall: bus-config needs PW5150_ROOT and a writable folder under it\n";
    return 1;
  }
  out << file.string() << "\n" << hal::service::PrivateBusAddress() << "\n";
  return 0;
}

}  // namespace pw::devinstall
