// A program of this build, what it loads and their build-tree libraries, copied where another account can run them.
#include "testing/program_copy.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "testing/child_process.h"

namespace pw::testing {

namespace fs = std::filesystem;

namespace {

// Mode 0755: read and pass for every account, write for the owner only.
constexpr fs::perms kOpenToAll = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

// What ldd says of `program`: every library the loader would load, one a line.
std::string LoaderListing(const fs::path& program) {
  // ldd's output and its errors share the one pipe, so a failure's message comes back in the
  // listing.
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("cannot make a pipe for ldd");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execlp("ldd", "ldd", program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string listing;
  char buffer[4096];
  // The end of the pipe comes only once every write end is closed, which is why the parent closed
  // its own before reading.
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) listing.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  // A failed fork leaves no writer, so the read above ends at once and the failure is caught here,
  // as is any nonzero exit of ldd, with what it wrote.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("ldd " + program.string() + " failed:\n" + listing);
  }
  return listing;
}

// The libraries of `program` that come from the build tree ("name => /path (address)").
std::vector<fs::path> BuildTreeLibraries(const fs::path& program) {
  const std::string listing = LoaderListing(program);
  // The path a library's path must start with to count as one of the build tree's.
  const std::string build_tree = fs::path(BuildOutput("")).lexically_normal().string();
  std::vector<fs::path> libraries;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // One missing library throws, before any later line is looked at.
    if (line.find("not found") != std::string::npos) {
      throw std::runtime_error("a library of " + program.string() + " is missing:\n" + listing);
    }
    const std::size_t arrow = line.find(" => ");
    if (arrow == std::string::npos) continue;
    const std::size_t start = arrow + 4;
    // From "libx.so => /b/out/libx.so (0x…)" this takes "/b/out/libx.so"; lines without " => ",
    // such as the loader's own, were skipped above.
    const std::string path = line.substr(start, line.find(" (", start) - start);
    if (path.rfind(build_tree, 0) == 0) libraries.emplace_back(path);
  }
  return libraries;
}

// Overwrites an earlier copy, then opens it to all; a failure of either step throws with its
// message.
void CopyOpenToAll(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (!error) fs::permissions(to, kOpenToAll, error);
  if (error) throw std::runtime_error("cannot copy " + from.string() + " to " + to.string() + ": " + error.message());
}

// The top that outputs are placed relative to: the parent of the normalized BuildOutput("") path.
fs::path BuildTree() { return fs::path(BuildOutput("")).lexically_normal().parent_path(); }

// Where `output` lies below the build tree's top.
fs::path InBuildTree(const std::string& output) {
  // With a build tree at /b, "/b/tools/x" gives "tools/x"; "/elsewhere/x" gives "../elsewhere/x",
  // and that leading ".." throws.
  const fs::path relative = fs::path(output).is_absolute()
                                ? fs::path(output).lexically_normal().lexically_relative(BuildTree())
                                : fs::path(output).lexically_normal();
  if (relative.empty() || *relative.begin() == "..") {
    throw std::runtime_error(output + " is not a file of the build tree " + BuildTree().string());
  }
  return relative;
}

// Makes `folder` and the folders between it and `top`, each open to every account.
void MakeOpenFolders(const fs::path& top, const fs::path& folder) {
  fs::create_directories(folder);
  // Opens each folder from `folder` up to `top`; stopping at the filesystem's root as well keeps a
  // folder that is not below `top` from looping.
  for (fs::path at = folder; at != top && at.has_relative_path(); at = at.parent_path()) {
    fs::permissions(at, kOpenToAll);
  }
  fs::permissions(top, kOpenToAll);
}

}  // namespace

// Goes through InBuildTree as the copying did, so a name in either form (relative or absolute)
// maps to where that output was put.
fs::path ProgramCopy::Copied(const std::string& output) const { return folder / InBuildTree(output); }

ProgramCopy CopyForAnotherAccount(const std::string& program, const fs::path& folder,
                                  const std::vector<std::string>& loaded) {
  // The program's path stays empty until every copy has succeeded.
  ProgramCopy copy{{}, folder};
  std::vector<std::string> outputs{program};
  outputs.insert(outputs.end(), loaded.begin(), loaded.end());
  MakeOpenFolders(folder, folder);
  for (const std::string& output : outputs) {
    const fs::path relative = InBuildTree(output);
    const fs::path built = BuildTree() / relative;
    // Libraries go flat into `folder` by file name, the one folder LD_LIBRARY_PATH needs; two
    // outputs that link the same library copy it twice to the same place.
    for (const fs::path& library : BuildTreeLibraries(built)) CopyOpenToAll(library, folder / library.filename());
    // The folders between `folder` and the copy are made and opened first, so the other account
    // can reach it.
    MakeOpenFolders(folder, (folder / relative).parent_path());
    CopyOpenToAll(built, folder / relative);
  }
  copy.program = copy.Copied(program);
  return copy;
}

}  // namespace pw::testing
