// The README's command blocks, read from the file as a user reads them, and turned into a script that runs them as typed.
#include "readme_walkthrough.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "shell_run.h"

namespace pw::walkthrough {

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// An output block starts with a column title ("NAME  TYPE ...") or a member
// (".Control  method ..."); a command block with a program or an assignment.
bool ShowsOutput(const std::string& first_line) {
  if (first_line.size() > 1 && first_line[0] == '.' && std::isalpha(static_cast<unsigned char>(first_line[1]))) {
    return true;
  }
  const std::string word = first_line.substr(0, first_line.find(' '));
  bool capitals = !word.empty();
  for (char c : word) capitals = capitals && std::isupper(static_cast<unsigned char>(c));
  return capitals;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::vector<std::string> SectionCommands(const fs::path& readme, const std::string& title) {
  std::ifstream in(readme);
  std::vector<std::string> commands;
  std::vector<std::string> block;
  bool inside = false;
  auto close_block = [&] {
    if (!block.empty() && !ShowsOutput(block.front())) commands.insert(commands.end(), block.begin(), block.end());
    block.clear();
  };
  std::string pending;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) {
      close_block();
      inside = line == "## " + title;
      continue;
    }
    if (!inside) continue;
    // A blank line parts a command block from the output shown after it.
    if (line.rfind("    ", 0) != 0) {
      close_block();
      continue;
    }
    std::string text = line.substr(4);
    if (!text.empty() && text.back() == '\\') {
      pending += text.substr(0, text.size() - 1);
      continue;
    }
    // A continued line is one command.
    const std::size_t start = text.find_first_not_of(' ');
    block.push_back(pending.empty() ? text : pending + text.substr(start == std::string::npos ? 0 : start));
    pending.clear();
  }
  close_block();
  return commands;
}

std::string WalkthroughScript(const std::vector<std::string>& commands, const fs::path& clone, const fs::path& try_root) {
  std::ostringstream script;
  script << "set -u\ncd " << Quoted(clone.string()) << "\n"
         << "export HOME=" << Quoted((clone / "home").string()) << "\nmkdir -p \"$HOME\"\n"
         << "unset PW5150_ROOT PW5150_BUS_ADDRESS PW5150_LIBRARY_PATH DISPLAY WAYLAND_DISPLAY\n"
         << "failed() { echo \"the walk-through failed at: $1\"; exit 1; }\n"
         // Under the sanitizers, what Qt's platform plugins and the libraries
         // under them keep until exit is theirs, not the stack's.
         << "printf 'leak:libfontconfig.so\\nleak:libqoffscreen.so\\nleak:libqxcb.so\\nleak:libdbus-1.so\\n' "
            ">\"$HOME/lsan.supp\"\n"
         << "export LSAN_OPTIONS=\"suppressions=$HOME/lsan.supp\"\n";
  for (std::string command : commands) {
    // What the test cannot do: the build under test is there already, the
    // 32-bit build is another preset, installing and the installed system's
    // services take the machine, and `test` is what runs this test.
    if (Contains(command, "./pw5150.sh build") || Contains(command, "./pw5150.sh test") ||
        Contains(command, "./pw5150.sh install") || Contains(command, "build/x86") ||
        Contains(command, "qemu-i386") || command.rfind("sudo ", 0) == 0 || command.rfind("systemctl ", 0) == 0) {
      continue;
    }
    // A window a test cannot look at is drawn off-screen instead.
    if (Contains(command, "pw5150-properties") && !Contains(command, "--screenshot")) {
      command = "QT_QPA_PLATFORM=offscreen " + command + " --screenshot window.png";
    }
    Replace(command, "/tmp/pw5150-try", try_root.string());
    script << "echo \"[${SECONDS} s]\" " << Quoted("$ " + command) << "\n";
    const bool must_fail = Contains(command, "--fault") || Contains(command, "--sheets 0");
    const bool background = command.back() == '&' || Contains(command, "& ");
    // The command on a line of its own, as typed: a comment ends the line.
    script << command << "\n";
    if (must_fail) {
      script << "[ $? -eq 1 ] || failed " << Quoted(command + " (it should fail with exit code 1)") << "\n";
    } else if (!background) {
      script << "[ $? -eq 0 ] || failed " << Quoted(command) << "\n";
    }
  }
  script << "echo 'the walk-through ran to its end'\n";
  return script.str();
}

void MakeClone(const fs::path& clone, const fs::path& source, const fs::path& build) {
  fs::create_directories(clone / "build");
  for (const char* file : {"pw5150.sh", "CMakePresets.json", "README.md"}) fs::create_symlink(source / file, clone / file);
  fs::create_directory_symlink(build, clone / "build" / "default");
}

}  // namespace pw::walkthrough
