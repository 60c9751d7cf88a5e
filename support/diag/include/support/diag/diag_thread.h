// The diagnostic thread: publishes the diagnostic sink as this module's log object.
#pragma once

namespace pw::support {

// Starts the module's diagnostic thread once and returns when it has published
// its sink, or found no diagnostic-configuration server; the caller's posted work
// keeps running while it waits. While the thread (or a thread that found no
// server) is there, further calls return at once and change nothing.
void StartDiagThread(const char* company, const char* product);
// The low-level driver's form: company "Lumora", product "PW5150".
void StartDiagThread();

// Stops the thread, waiting at most 10000 ms while posted work keeps running. A
// thread that has not ended by then is left to end by itself: it is never killed,
// and everything it uses stays alive until it has ended. A later StartDiagThread
// starts a new thread. Nothing happens when no thread was started.
void StopDiagThread();
// The same stop for a module leaving its process: it waits without running
// posted work, because by then the caller's message queue may be gone and the
// loader's lock is held, so nothing may set up per-thread state.
void StopDiagThreadAtDetach();

}  // namespace pw::support
