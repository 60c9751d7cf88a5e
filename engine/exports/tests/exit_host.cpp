// A driver host that loads libPW5150.so and leaves without unloading it, in the ways hosts end.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "pw5150/pw5150.h"

namespace {

using Simple = int(PW5150_CALL*)();

int Call(void* library, const char* name) {
  auto function = reinterpret_cast<Simple>(dlsym(library, name));
  return function ? function() : 0;
}

}  // namespace

// Usage: exit_host <library> <load|session|open-session|thread-exit|unload>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view how = argv[2];
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  if (how == "session" && (Call(library, "InitializeDriver") != 1 || Call(library, "TerminateDriver") != 1)) {
    return 4;
  }
  if (how == "open-session" && Call(library, "InitializeDriver") != 1) return 4;
  if (how == "thread-exit") {
    if (Call(library, "InitializeDriver") != 1) return 4;
    // Another thread ends the process while this one still runs.
    std::thread([] { std::exit(0); }).detach();
    for (;;) ::pause();
  }
  if (how == "unload" && dlclose(library) != 0) return 5;
  return 0;  // leaves through exit(), with the library still loaded
}
