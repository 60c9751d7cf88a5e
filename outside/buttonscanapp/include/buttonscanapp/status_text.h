// What a scan's outcome means, in words: the hardware interface's status values and the HRESULTs a module answers.
#pragma once

#include <cstdint>
#include <string>

namespace pw::buttonscanapp {

// "the automatic document feeder is empty (status 0xC0000001)": the cause in
// words with the value beside it. A value the tables do not know is named as
// such, with its value.
std::string StatusText(std::uint32_t status);

}  // namespace pw::buttonscanapp
