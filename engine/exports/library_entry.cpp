// The library entry: counts the processes that have the engine loaded.
#include "life_cycle/attach_count.h"

namespace {

// Runs when a process loads the library (the process-attach reason) ...
__attribute__((constructor)) void OnProcessAttach() { pw::engine::AttachProcess(); }

// ... and when it unloads it or exits (the process-detach reason).
__attribute__((destructor)) void OnProcessDetach() { pw::engine::DetachProcess(); }

}  // namespace
