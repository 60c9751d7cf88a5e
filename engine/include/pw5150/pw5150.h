// The engine's public records and export types, for the programs that bind libPW5150 by name.
#pragma once

#include "pw5150/ability.h"
#include "pw5150/calibration.h"
#include "pw5150/convolution_filter.h"
#include "pw5150/device_functions.h"
#include "pw5150/device_list_entry.h"
#include "pw5150/general_operation.h"
#include "pw5150/imprinter.h"
#include "pw5150/io_status2.h"
#include "pw5150/life_cycle.h"
#include "pw5150/multifeed.h"
#include "pw5150/nvm_data.h"
#include "pw5150/pass_through.h"
#include "pw5150/scan_job.h"
#include "pw5150/scan_parameter.h"
#include "pw5150/scan_read.h"
#include "pw5150/status.h"
