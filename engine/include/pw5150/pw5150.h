// The engine's public records and export types, for the programs that bind libPW5150 by name.
#pragma once

#include "pw5150/ability.h"
#include "pw5150/device_list_entry.h"
#include "pw5150/general_operation.h"
#include "pw5150/io_status2.h"
#include "pw5150/nvm_data.h"
#include "pw5150/scan_parameter.h"
#include "pw5150/status.h"
