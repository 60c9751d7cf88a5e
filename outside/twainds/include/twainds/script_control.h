// The data-source stand-in's control surface: its backend, how it announces images, scripted answers and the trace of what it was sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace pw::twainds {

// How the source tells the application that an image is ready.
enum class XferReadyMode : std::uint32_t {
  InsideEnable,   // a callback from within MSG_ENABLEDS
  ScanThread,     // a callback from the source's own thread
  PostedMessage,  // a message posted to the enabling thread, answered through MSG_PROCESSEVENT
  Never,          // no word at all (the application's wait runs out)
};

// The message the source posts in PostedMessage mode (WM_USER + 0x150).
inline constexpr std::uint32_t kXferReadyWindowMessage = 0x0400 + 0x150;

// A scripted answer to one triplet (and capability, for DAT_CAPABILITY).
struct ScriptRule {
  std::uint32_t group = 0;
  std::uint16_t data_type = 0;
  std::uint16_t message = 0;
  std::uint16_t cap = 0;            // DAT_CAPABILITY only
  std::uint16_t return_code = 0;
  std::uint16_t condition = 0;      // answered by the next DAT_STATUS
  bool has_container = false;       // hand back these bytes in a new container
  std::uint16_t con_type = 0;
  std::vector<std::uint8_t> container;
  bool throws = false;              // a C++ exception out of DS_Entry
  std::int32_t uses = -1;           // answers this many calls (-1: every one)
};

// One image the scripted backend delivers: whole rows padded to 4 bytes.
struct ScriptImage {
  std::int32_t width = 0;
  std::int32_t length = 0;
  std::int16_t bits_per_pixel = 8;
  std::int16_t pixel_type = 1;      // TWPT_GRAY
  std::uint16_t compression = 0;
  std::uint32_t document = 1;
  std::uint32_t page = 1;
  std::uint16_t side = 1;           // TWCS_TOP or TWCS_BOTTOM
  std::vector<std::uint8_t> rows;   // length x row bytes
  std::uint32_t overstate = 0;      // BytesWritten claims this much more than was written
};

struct SourceIdentity {
  bool ds2 = true;           // declares DF_DS2 and takes the session's entry point
  std::uint32_t id = 0x77;   // the Id it fills without DF_DS2
};

// Reached by the export "PW5150DS_Control" of the source library; the tests
// load the library by the same path as the module, so both meet one instance.
class ScriptControl {
 public:
  virtual void Reset() = 0;                   // engine backend, default answers, empty trace
  virtual void UseScriptedBackend(std::vector<ScriptImage> images) = 0;
  virtual void SetIdentity(const SourceIdentity& identity) = 0;
  virtual void SetXferReadyMode(XferReadyMode mode) = 0;
  virtual void AddRule(const ScriptRule& rule) = 0;
  // Every triplet since the last Reset or ClearTrace, one line each.
  virtual std::vector<std::string> Trace() = 0;
  virtual void ClearTrace() = 0;
  // The engine backend's engine library (absolute path) and device address.
  virtual void UseEngineBackend(const std::string& engine_library, const std::string& device_address) = 0;

 protected:
  ~ScriptControl() = default;
};

using ControlFunction = ScriptControl* (*)();
inline constexpr const char* kControlExportName = "PW5150DS_Control";

}  // namespace pw::twainds
