// Which page of a duplex feeder batch a read is working on, for naming a failure by sheet and side.
#pragma once

#include <cstdint>
#include <string>

#include "scanned_page.h"

namespace pw::scan {

// The page after the last that ended, both sides of a sheet in turn.
struct PagePosition {
  std::uint32_t sheet = 1;
  PageSide side = PageSide::Front;

  void After(std::uint32_t page_sheet, PageSide page_side) {
    sheet = page_side == PageSide::Front ? page_sheet : page_sheet + 1;
    side = page_side == PageSide::Front ? PageSide::Rear : PageSide::Front;
  }
  std::string Name() const { return "sheet " + std::to_string(sheet) + " (" + SideName(side) + ")"; }
};

}  // namespace pw::scan
