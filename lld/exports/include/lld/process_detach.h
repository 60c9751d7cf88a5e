// What the driver does when it leaves a process: release, stop, free; nothing in the engine.
#pragma once

namespace pw::lld {

// Device semaphores are released, the diagnostic thread stops and the list is
// freed; the device objects are left undestroyed, since their destructors may
// wait on what the ending process has already torn down. Nothing is called in
// the engine: at process exit it is finalised before this library.
void OnProcessDetach();

// Arranges OnProcessDetach for the library's unload or the process's exit. Run
// after the diagnostic thread first started, so that it runs before the
// teardown of everything that start made (teardown runs in reverse order).
void RegisterProcessDetach();

}  // namespace pw::lld
