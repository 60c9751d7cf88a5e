// The service's name for the HAL's log-text helpers.
#pragma once

#include "hal/log_text.h"
