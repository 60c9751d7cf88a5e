// The sub-commands of pw5150-install-record: can-install, write and check.
#include "record_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "cli/command_line.h"
#include "install_layout.h"
#include "install_record.h"
#include "platform/unique_fd.h"
#include "record_check.h"
#include "record_write.h"

namespace pw::install {

namespace fs = std::filesystem;

namespace {

// Prefixes each message that Failed writes, and goes to cli::Finish with the usage text.
constexpr const char* kProgram = "pw5150-install-record";

const char* const kUsage =
    "usage: pw5150-install-record can-install RECORD --build DIR --prefix DIR\n"
    "       pw5150-install-record write RECORD --build DIR --prefix DIR --list FILE [--root DIR]\n"
    "                             [--state] [--group-exists]\n"
    "       pw5150-install-record check RECORD --build DIR [--prefix DIR] [--root DIR] [--print0]\n"
    "\n"
    "Reads and writes the record of what ./pw5150.sh install made (RECORD), for the\n"
    "wrapper's install and uninstall.\n"
    "\n"
    "  can-install  whether an install from the build tree DIR under the prefix may\n"
    "               go on: the prefix is an absolute path without '.', '..' or empty\n"
    "               parts, and RECORD is missing or of the same build and prefix\n"
    "  write        writes RECORD from the install's list (--list), each file with its\n"
    "               checksum, keeping what RECORD names that is still as installed;\n"
    "               --state records the state folders, --group-exists keeps a\n"
    "               recorded group that is still there\n"
    "  check        checks RECORD against the system: prints what the uninstall\n"
    "               removes, in order, one 'KIND<tab>PATH' a line (prefix, file,\n"
    "               state, folder, group), or exits 1 with what does not match, a line each;\n"
    "               --print0 ends the kind and the path each with a NUL byte instead\n"
    "  --root       the folder that stands for / (a staged system); / unless given\n"
    "\n"
    "Exit code: 0 done, 1 refused (the reasons on standard output), 2 a wrong command\n"
    "line or a file that cannot be read or written.\n";

// Writes "pw5150-install-record: WHAT" to `err` and returns 2, the exit code for a wrong command
// line or a file that cannot be read or written, so callers can return its value directly.
int Failed(std::ostream& err, const std::string& what) {
  err << kProgram << ": " << what << "\n";
  return 2;
}

// The record at `file`, or nullopt when there is none; `error` set when it
// cannot be read.
std::optional<Record> ReadRecord(const fs::path& file, std::string& error) {
  // A missing RECORD is no error: nullopt with `error` left untouched. symlink_status makes a link
  // at RECORD, even a dangling one, count as present, so that failing to open it is reported
  // instead.
  std::error_code failed;
  if (!fs::exists(fs::symlink_status(file, failed))) return std::nullopt;
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // ParseRecord does not fail: lines it cannot take go into the record's unreadable and controls
  // lists, and Check reports them.
  return ParseRecord(in);
}

// Writes the record whole or not at all: into a new file beside it, then
// renamed over it.
std::string WriteRecord(const fs::path& file, const Record& record) {
  // mkostemp replaces the six X's in place, so `temporary` then names the file it made. That file
  // sits in RECORD's own folder, so the rename stays within one file system.
  std::string temporary = file.string() + ".XXXXXX";
  const platform::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return "cannot write beside " + file.string() + ": " + std::strerror(errno);
  const std::string text = RecordText(record);
  std::size_t written = 0;
  // Retries short writes and EINTR. A write of 0 bytes counts as a failure so the loop cannot
  // spin, and the partial file is unlinked so no half record is left behind.
  while (written < text.size()) {
    const ssize_t put = ::write(fd.get(), text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const std::string why = std::strerror(errno);
      ::unlink(temporary.c_str());
      return "cannot write " + temporary + ": " + why;
    }
    written += static_cast<std::size_t>(put);
  }
  // mkostemp creates the file with mode 0600, so it is opened up to 0644. fsync runs before the
  // rename so the content is on disk before RECORD names it, and a crash leaves either the old
  // record or the new one.
  if (::fchmod(fd.get(), 0644) != 0 || ::fsync(fd.get()) != 0 || ::rename(temporary.c_str(), file.c_str()) != 0) {
    // errno is kept before unlink, which may overwrite it.
    const std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return "cannot write " + file.string() + ": " + why;
  }
  return "";
}

// Filled by Run from the command line; `root` stays "/" unless --root is given.
struct Options {
  std::string build;
  std::string prefix;
  std::string list;
  std::string root = "/";
  bool state = false;
  bool group_exists = false;
  bool print0 = false;
};

// Trailing slashes are dropped on both sides, so "/opt/pw/" matches a record of "/opt/pw". No
// record means 0; a record of another build or prefix prints the refusal on `out` and returns 1.
int CanInstall(const fs::path& file, const Options& options, std::ostream& out, std::ostream& err) {
  const std::string prefix = WithoutTrailingSlash(options.prefix);
  if (!IsPlain(prefix)) {
    out << "the prefix '" << options.prefix << "' is not an absolute folder without '.', '..' or empty parts\n";
    return 1;
  }
  std::string error;
  const std::optional<Record> record = ReadRecord(file, error);
  // A record that exists but cannot be read is exit 2, before anything is judged.
  if (!error.empty()) return Failed(err, error);
  // One record per build: an install over an earlier one keeps its prefix,
  // so that the uninstall finds everything in one place.
  if (record && (record->build != options.build || WithoutTrailingSlash(record->prefix) != prefix)) {
    out << file.string() << " records an install from " << record->build << " under " << record->prefix
        << "; uninstall that first (./pw5150.sh uninstall) or install under " << record->prefix << " again\n";
    return 1;
  }
  return 0;
}

// Runs in this order: layout, then the earlier record, then the list, then the new record, written
// whole.
int Write(const fs::path& file, const Options& options, std::ostream& err) {
  std::string error;
  const std::optional<Layout> layout = BuiltLayout(error);
  if (!layout) return Failed(err, error);
  const std::optional<Record> earlier = ReadRecord(file, error);
  if (!error.empty()) return Failed(err, error);
  std::ifstream list(options.list);
  if (!list) return Failed(err, "cannot read the install's list " + options.list);
  // The prefix goes in as typed, trailing slashes included. Check strips them whenever it
  // compares. The layout's state folders are recorded only with --state.
  const Installed installed{options.root, options.build, options.prefix,
                            options.state ? layout->state : std::vector<std::string>{}, options.group_exists};
  const std::optional<Record> record = NewRecord(list, earlier ? &*earlier : nullptr, installed, error);
  if (!record) return Failed(err, error);
  error = WriteRecord(file, *record);
  return error.empty() ? 0 : Failed(err, error);
}

// Unlike can-install, a missing record here is exit 2.
int CheckRecord(const fs::path& file, const Options& options, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<Layout> layout = BuiltLayout(error);
  if (!layout) return Failed(err, error);
  const std::optional<Record> record = ReadRecord(file, error);
  if (!error.empty()) return Failed(err, error);
  if (!record) return Failed(err, "there is no record " + file.string());
  const Checked checked = Check(*record, *layout, options.root, options.build, options.prefix);
  // Any mismatch prints every reason, one per line, and no plan, so the wrapper removes nothing.
  if (!checked.wrong.empty()) {
    for (const std::string& what : checked.wrong) out << what << "\n";
    return 1;
  }
  // For the wrapper, which removes what it reads, each path as it was
  // checked: no byte of a path ends it but the NUL that no path holds.
  const auto put = [&](const char* kind, const std::string& path) {
    if (options.print0) {
      out << kind << '\0' << path << '\0';
    } else {
      out << kind << '\t' << path << '\n';
    }
  };
  // Output follows the plan's order: prefix, files, state folders, folders deepest first, then the
  // group. For example, "file\0/opt/pw/bin/x\0" is what --print0 writes.
  const Plan& plan = checked.plan;
  put("prefix", plan.prefix);
  for (const std::string& path : plan.files) put("file", path);
  for (const std::string& path : plan.state) put("state", path);
  for (const std::string& path : plan.folders) put("folder", path);
  if (plan.group) put("group", "scanner");
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  // Tracked apart from the value because can-install and write require --prefix, while check only
  // compares a prefix that is not empty.
  bool prefix_given = false;
  cli::CommandLine line;
  line.AcceptOperands()
      .Option("--build", [&](const std::string& value) { return cli::ReadText(value, options.build); })
      .Option("--prefix",
              [&](const std::string& value) {
                prefix_given = true;
                return cli::ReadText(value, options.prefix);
              })
      .Option("--list", [&](const std::string& value) { return cli::ReadText(value, options.list); })
      .Option("--root",
              [&](const std::string& value) {
                // A non-empty returned string is the refusal message; an empty one accepts the
                // value.
                if (!fs::path(value).is_absolute()) return std::string("takes an absolute path, not '" + value + "'");
                options.root = value;
                return std::string();
              })
      .Flag("--state", [&] { options.state = true; })
      .Flag("--group-exists", [&] { options.group_exists = true; })
      .Flag("--print0", [&] { options.print0 = true; });
  cli::ParseResult parsed = line.Parse(args);
  const std::vector<std::string>& operands = parsed.operands;
  // These checks run only when the parse itself succeeded. Each one replaces `parsed` with an
  // error, so cli::Finish reports it with the usage.
  if (parsed.kind == cli::ParseResult::Kind::Run) {
    const std::string command = operands.empty() ? "" : operands.front();
    if (command != "can-install" && command != "write" && command != "check") {
      parsed = {cli::ParseResult::Kind::Error, "give can-install, write or check, then RECORD", {}};
    } else if (operands.size() != 2) {
      parsed = {cli::ParseResult::Kind::Error, command + " takes one RECORD", {}};
    } else if (options.build.empty()) {
      parsed = {cli::ParseResult::Kind::Error, command + " needs --build", {}};
    } else if (command != "check" && !prefix_given) {
      parsed = {cli::ParseResult::Kind::Error, command + " needs --prefix", {}};
    } else if (command == "write" && options.list.empty()) {
      parsed = {cli::ParseResult::Kind::Error, "write needs --list", {}};
    }
  }
  if (const std::optional<int> code = cli::Finish(parsed, kProgram, kUsage, out, err)) return *code;
  const fs::path record = operands[1];
  if (operands.front() == "can-install") return CanInstall(record, options, out, err);
  if (operands.front() == "write") return Write(record, options, err);
  // Any command that passed the checks above and is neither of these is "check".
  return CheckRecord(record, options, out, err);
}

}  // namespace pw::install
