// ShowInfo and ShowSupportDevices: what the engine would show in a window goes to its debug log.
#include <string>

#include "debug_log/debug_log.h"
#include "devices/device_address.h"
#include "devices/model_table.h"
#include "life_cycle/attach_count.h"
#include "platform/export.h"
#include "pw5150/life_cycle.h"

using namespace pw::engine;

namespace {

// The result a message box with one OK button gives.
constexpr int kMessageBoxOk = 1;

}  // namespace

PW_EXPORT int PW_STDCALL ShowInfo(void*, void*, char*, int) {
  LogMessage(1, "Info: Attached process:%d\nCompileDate:%s %s", static_cast<int>(AttachCount()), __DATE__,
             __TIME__);
  return kMessageBoxOk;
}

PW_EXPORT int PW_STDCALL ShowSupportDevices(void*, void*, char*, int) {
  LogMessage(1, "Supported Device List");
  int number = 0;
  for (const DeviceDescriptor& model : SupportedModels()) {
    ++number;
    const std::string text = DescribeDevice(model);
    LogMessage(1, "%d: %s(%s)", number, text.c_str(), model.name.c_str());
  }
  LogMessage(1, " Total Item = %d", number);
  // The window's message loop ends with the quit message, whose retrieval gives 0.
  return 0;
}
