// A device object for the exports' tests: scripted results, a log of what reached it, and a count of live objects.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lld/kel_base_lld.h"

namespace pw::lld::testing {

struct TestDeviceScript {
  std::uint32_t open_result = 0;
  std::uint32_t control_result = 0;
  std::uint32_t read_result = 0;
  // A metadata document that Read leaves even when it fails (results 68, 69).
  std::optional<std::u16string> read_metadata;
  std::vector<std::uint32_t> codes;  // what reached DoControlCode
  std::function<void()> control_hook;  // runs inside DoControlCode
  int opens = 0;
  int closes = 0;
  int detached = 0;
  int live = 0;
};

// The one script of the process's test devices.
TestDeviceScript& DeviceScript();

class TestDevice : public CKELBaseLLD {
 public:
  explicit TestDevice(std::u16string_view path);
  ~TestDevice() override;

  std::uint32_t DoControlCode(std::uint32_t code, const char16_t* strIn, com::BSTR* pstrOut, void* pIn,
                              std::size_t stSizeIn, void* pOut, std::size_t* pstOutBuffSize) override;
  std::uint32_t Read(std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut, com::BSTR* pstrMetaOut,
                     std::uint32_t* pdwBoundary) override;
  std::uint32_t OpenScanner() override;
  std::uint32_t CloseScanner() override;
  void ReleaseAtProcessDetach() override;

  static std::unique_ptr<CKELBaseLLD> Make(std::u16string_view path);
};

}  // namespace pw::lld::testing
