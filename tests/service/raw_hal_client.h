// A client of the running copy that speaks its bus interface directly, as any local account can.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wire.h"

namespace pw::testing {

class RawHalClient {
 public:
  RawHalClient();

  // CreateInstance's result and the object's path ("/" when refused).
  std::pair<std::int32_t, std::string> CreateInstance();
  // A Control call and its result; `returned` receives the attachments of the answer.
  std::int32_t Control(const std::string& path, std::int32_t code, const std::u16string& text = {},
                       std::vector<hal::bus::WireBuffer> buffers = {}, std::vector<hal::bus::WireBuffer>* returned = nullptr,
                       const hal::bus::WireVariant* in = nullptr, std::u16string* text_out = nullptr);
  std::int32_t Lock(const std::string& path, std::uint32_t timeout_ms);
  // A Control call whose answer the client does not wait for.
  void SendControl(const std::string& path, std::int32_t code, const std::vector<hal::bus::WireBuffer>& buffers = {},
                   const std::u16string& text = {});
  // Code 35 with this process's id, then code 14.
  std::int32_t Connect(const std::string& path);

 private:
  std::unique_ptr<sdbus::IProxy> Proxy(const std::string& path);

  std::unique_ptr<sdbus::IConnection> connection_;
};

// A variant of type VT_UI4 holding `value`, and an empty one.
hal::bus::WireVariant Ui4(std::uint32_t value);
hal::bus::WireVariant EmptyVariant();

}  // namespace pw::testing
