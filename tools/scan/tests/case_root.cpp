// Every case of a scan test program in a root of its own, however the program is run.
//
// CTest runs each case in a process of its own with a fresh $PW5150_ROOT; run
// whole, one process runs them all, and the pages, installed scanners and
// registry one case leaves would meet the next. This listener gives each case a
// fresh root below the process's before its fixture is made, and removes it,
// with the bus and library folder the case chose, after its fixture is gone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "bus/fresh_root.h"

namespace {

class ScanCaseRoot : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { root_.emplace(); }
  void OnTestEnd(const ::testing::TestInfo&) override { root_.reset(); }

  std::optional<pw::hal::testing::FreshRoot> root_;
};

// GoogleTest owns its listeners; appended before main runs, so it serves every case.
[[maybe_unused]] const bool scan_case_root_listening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<ScanCaseRoot>().release());
  return true;
}();

}  // namespace
