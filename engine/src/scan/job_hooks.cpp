// The installed scan-job hooks.
#include "scan/job_hooks.h"

namespace pw::engine {

namespace {
JobLifeCycleHooks g_hooks;
}

void InstallJobLifeCycleHooks(const JobLifeCycleHooks& hooks) { g_hooks = hooks; }
const JobLifeCycleHooks& JobHooks() { return g_hooks; }

}  // namespace pw::engine
