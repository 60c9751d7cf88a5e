// Reading the LLD's buttons document: which button, whether long, and the function number.
#pragma once

#include <cstdint>
#include <string>

namespace pw::hal {

// The function number starts at 1; flags not named by the document keep the
// caller's values. False when the document says nothing usable.
bool ParseButtonsDocument(const std::u16string& text, bool& button2, bool& button3, bool& long_press,
                          std::int32_t& function);

}  // namespace pw::hal
