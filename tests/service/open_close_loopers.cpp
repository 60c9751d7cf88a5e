// The open-and-close loopers: each round a new connection and object, code 35, code 14, code 32 when it opened, code 15.
#include "open_close_loopers.h"

#include <unistd.h>

#include <algorithm>

#include <sdbus-c++/sdbus-c++.h>

#include "hal/control_codes.h"
#include "hal/results.h"
#include "platform/com/hresult.h"
#include "raw_hal_client.h"

namespace pw::testing {

OpenCloseLoopers::OpenCloseLoopers(std::size_t count) : loopers_(count) {
  for (Looper& looper : loopers_) looper.thread = std::thread([this, &looper] { Loop(looper); });
}

OpenCloseLoopers::~OpenCloseLoopers() {
  stop_ = true;
  for (Looper& looper : loopers_) looper.thread.join();
}

bool OpenCloseLoopers::AllOpening() const {
  return std::all_of(loopers_.begin(), loopers_.end(), [](const Looper& looper) { return looper.opening.load(); });
}

void OpenCloseLoopers::Loop(Looper& looper) {
  while (!stop_) {
    try {
      Once(looper);
    } catch (const sdbus::Error&) {
      // The bus's own time limit for an answer: an open may wait longer.
      looper.opening = false;
    }
  }
}

void OpenCloseLoopers::Once(Looper& looper) {
  const hal::bus::WireVariant pid = Ui4(static_cast<std::uint32_t>(::getpid()));
  RawHalClient client;
  const auto [created, path] = client.CreateInstance();
  if (created != com::S_OK || client.Control(path, hal::KELHAL_CC_SET_PROCESS_ID, {}, {}, nullptr, &pid) != com::S_OK) {
    ++odd_answers_;
    return;
  }
  looper.opening = true;
  const std::int32_t opened = client.Control(path, hal::KELHAL_CC_OPEN_SCANNER);
  looper.opening = false;
  if (opened != com::S_OK && opened != hal::KELHAL_ERROR_BUSY) ++odd_answers_;
  // A panel that opened polls the buttons before it closes.
  if (opened == com::S_OK && client.Control(path, hal::KELHAL_CC_POLL_BUTTONS) != com::S_OK) ++odd_answers_;
  ++opens_;
  if (client.Control(path, hal::KELHAL_CC_CLOSE_SCANNER) != com::S_OK) ++odd_answers_;
}

}  // namespace pw::testing
