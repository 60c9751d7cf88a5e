// The named objects every account shares that a scan needs, and what the scan says when one is not to be had.
#pragma once

#include <string>

#include "platform/sync/named_event.h"

namespace pw::scan {

// Empty when every object the scanner's users share is there for this account
// to open (or this account makes them itself: root, or an account in a
// PW5150_ROOT of its own); else what is wrong and what root runs.
std::string MissingSharedObjects(const std::string& device_path);

// Empty unless the scanner's device-online event is not there at all (as
// before root's boot step ran): then what is missing and what root runs.
std::string MissingOnlineEvent(const std::string& device_path);

struct OnlineEvent {
  platform::sync::NamedEvent event;  // held while the scan runs
  std::string failure;               // empty when the event is there
};

// The device-online event the scan client stands in for the HAL service with.
// Where this account makes objects it is made set (or opened when it exists);
// in root's shared folder the one root's set-up made is opened to wait on: the
// driver reads it by itself.
OnlineEvent HoldOnlineEvent(const std::string& device_path);

}  // namespace pw::scan
