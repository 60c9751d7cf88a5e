// A 64-bit engine client's stand-in for the exclusion tests: holds a scanner's access event for a while.
//
// isis_access_holder <event name> <folder> <milliseconds>: takes the event,
// creates <folder>/held, waits, creates <folder>/released and gives it back.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/sync/named_event.h"
#include "platform/sync/wait.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  namespace sync = pw::platform::sync;
  sync::EventOptions options;  // as the engine makes its access event
  options.reset = sync::ResetMode::Auto;
  options.initially_set = true;
  options.rights = sync::SignalRights::Everyone;
  options.lock_like = true;
  const auto event = sync::NamedEvent::Create(std::string_view(argv[1]), options);
  if (sync::WaitForSingleObject(event, 10000) != 0) return 3;
  const std::filesystem::path folder = argv[2];
  std::ofstream(folder / "held") << "held";
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
  std::ofstream(folder / "released") << "released";
  return event.Set() ? 0 : 4;
}
