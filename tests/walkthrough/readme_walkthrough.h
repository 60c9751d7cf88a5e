// The README's command blocks, read from the file as a user reads them, and turned into a script that runs them as typed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pw::walkthrough {

// The commands of the indented blocks of the README section titled `title`
// ("## " + title), in order, with continued lines joined. Blocks that show a
// program's output rather than commands are left out.
std::vector<std::string> SectionCommands(const std::filesystem::path& readme, const std::string& title);

// A bash script that runs `commands` in a copy of the checkout at `clone`:
// lines that need what a test cannot give (another build, root, a screen) are
// left out or drawn off-screen, a scan that must fail must fail, and every other
// line must succeed. `try_root` stands in for the README's /tmp folder.
std::string WalkthroughScript(const std::vector<std::string>& commands, const std::filesystem::path& clone,
                              const std::filesystem::path& try_root);

// Makes `clone` a checkout as a user has it after the build: the wrapper, the
// presets and build/default (this test's build tree).
void MakeClone(const std::filesystem::path& clone, const std::filesystem::path& source,
               const std::filesystem::path& build);

}  // namespace pw::walkthrough
