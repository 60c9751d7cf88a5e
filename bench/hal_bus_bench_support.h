// What the benchmarks of the HAL over the bus share: a temporary root over the fake LLD, and a connected client instance.
#pragma once

#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "console_session.h"
#include "fake_lld.h"
#include "hal_bench_support.h"
#include "hal/coclasses.h"
#include "hal/kelhal.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/dylib/library.h"
#include "platform/dylib/search_path.h"
#include "temporary_root.h"
#include "vbuffer_registration.h"

namespace pw::bench {

// A temporary root with the buffer classes and the fake LLD answering every Read
// at once with blocks of `block_size`, filled with nothing (the LLD's own work is
// not measured).
struct FakeLldBusRoot {
  explicit FakeLldBusRoot(std::int64_t block_size) {
    if (!vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER)) throw std::runtime_error("no buffer classes");
    dylib::SetSearchFolders({PW_FAKE_LLD_FOLDER});
    hal::SetActiveConsoleSessionForTesting(1);
    fake = dylib::Library::Open(std::string(PW_FAKE_LLD_FOLDER) + "/libPW5150LD.so");
    auto* lld = fake.Function<hal::testing::FakeLld* (*)()>(kPwFakeLldStateName)();
    lld->record_calls = false;
    hal::testing::ReadAnswer answer =
        hal::testing::GoodRead(static_cast<std::uint32_t>(block_size), 1, HalReadMetadata(block_size));
    answer.fill = false;
    lld->endless_read = answer;
  }
  ~FakeLldBusRoot() { hal::SetActiveConsoleSessionForTesting(std::nullopt); }
  TemporaryRoot root;
  dylib::Library fake;
};

// A new instance of copy 0's coclass through local-server activation (installed
// by the caller), on a connection of its own, with this process's id and the
// device opened (codes 35 and 14).
inline com::ComPtr<hal::IKELHAL> ConnectedInstance() {
  com::ComPtr<hal::IKELHAL> hal;
  com::CoCreateInstance(hal::kScannerCoclasses[0], nullptr, com::CLSCTX_LOCAL_SERVER, hal::IKELHAL::kIid,
                        hal.PutVoid());
  if (!hal) throw std::runtime_error("no instance");
  com::VARIANT pid{};
  pid.vt = com::VT_UI4;
  pid.ulVal = static_cast<std::uint32_t>(::getpid());
  com::VARIANT none{};
  com::Bstr out;
  hal->Control(35, nullptr, out.Put(), &pid, &none);
  hal->Control(14, nullptr, out.Put(), &none, &none);
  return hal;
}

}  // namespace pw::bench
