// The records of a scanner as the simulated one reports itself, for tests and benchmarks of the driver.
#pragma once

#include "pw5150/ability.h"
#include "pw5150/nvm_data.h"

namespace pw::lld::testing {

pw5150::ScannerAbilityEx TestAbility();
pw5150::NVMData TestNvm();

}  // namespace pw::lld::testing
