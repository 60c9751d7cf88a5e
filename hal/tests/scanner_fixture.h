// The HAL tests' fixture: a scanner object over the fake LLD, the buffer classes registered, a recording holder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_lld.h"
#include "hal_scanner_parent.h"
#include "kel_hal_scanner.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/variant.h"
#include "platform/com/com_ptr.h"
#include "platform/dylib/library.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::hal::testing {

inline constexpr const char16_t* kDevicePath =
    u"\\\\?\\usb#vid_1234&pid_5150#SN0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
inline constexpr std::uint32_t kSession = 1;
inline constexpr std::uint32_t kClientPid = 4242;

class RecordingHolder final : public IHALScannerParent {
 public:
  void ReleaseScanner() override { events.push_back("release"); }
  void SweepDeadClients() override { events.push_back("sweep"); }
  void RegisterClient(CKELHALScannerBase* scanner, std::uint32_t pid) override {
    registered.emplace_back(scanner, pid);
    events.push_back("register");
  }
  void UnregisterClient(CKELHALScannerBase* /*scanner*/) override { events.push_back("unregister"); }
  std::u16string FriendlyName() override { return friendly_name; }
  std::u16string friendly_name = u"PW5150 test";
  std::vector<std::string> events;
  std::vector<std::pair<CKELHALScannerBase*, std::uint32_t>> registered;
};

// A VARIANT that clears itself.
struct Var {
  Var() {
    std::memset(&v, 0, sizeof(v));
    com::VariantInit(&v);
  }
  Var(com::VARTYPE vt, std::uint32_t value) : Var() {
    v.vt = vt;
    v.ulVal = value;
  }
  ~Var() { com::VariantClear(&v); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  com::VARIANT* operator&() { return &v; }
  com::VARIANT v;
};

// One read's metadata document, with the elements Read takes.
struct Meta {
  std::u16string side = u"Front";
  std::u16string scan_mode = u"Simplex";
  std::int32_t bytes_per_line = 100;
  std::int32_t lines = 10;
  std::int32_t line_offset = 0;
  std::int32_t width = 800;
  std::int32_t bits_per_pixel = 8;
  std::u16string interleave = u"Pixel";
  // Written only when set.
  std::optional<std::int32_t> lines_per_side;
  std::optional<std::int32_t> side_order;
  std::optional<std::int32_t> image_from_the_stream;
  std::u16string Document() const;
};

// The client's side of a read: raster blocks in a buffer of their own and a metadata buffer.
struct ClientBuffers {
  com::ComPtr<vbuffer::IRasterBlocks> blocks;
  com::Bstr raster_name;
  com::ComPtr<vbuffer::IVBuffer> meta;
  com::Bstr meta_name;
};
ClientBuffers MakeClientBuffers(std::int64_t block_size, std::int32_t block_count, std::int64_t meta_size = 1 << 16);

class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads the LLD from `folder` (the complete fake unless told).
  std::unique_ptr<CKELHALScanner> MakeScanner(const char* folder = PW_FAKE_LLD_FOLDER);
  FakeLld& Lld() { return *lld_; }

  // Control with throw-away arguments; the text output lands in `out`.
  HRESULT Control(CKELHALScanner& scanner, std::int32_t code, const char16_t* text_in = nullptr);
  HRESULT Control(CKELHALScanner& scanner, std::int32_t code, const char16_t* text_in, com::VARIANT* in,
                  com::VARIANT* out);
  // Code 35 with the client's process id, then code 14.
  void Connect(CKELHALScanner& scanner, std::uint32_t pid = kClientPid);
  // Connect, then lock.
  void ConnectAndLock(CKELHALScanner& scanner, std::uint32_t pid = kClientPid);

  // Reads one block of data to the end of the job (sets the reading flag).
  void ReadOnce(CKELHALScanner& scanner);

  RecordingHolder holder_;
  com::Bstr out_;

 private:
  dylib::Library fake_;
  FakeLld* lld_ = nullptr;
};

}  // namespace pw::hal::testing
