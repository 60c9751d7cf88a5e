// The local-server activator when no bus answers at the configured address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hal/coclasses.h"
#include "hal/kelhal.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"

namespace pw::hal {
namespace {

// Each failed activation once left the bus library's object behind; under the
// leak checker the runs below fail when one does again.
TEST(LocalServerActivatorTest, ABusThatIsNotThereIsADisconnectAndLeavesNothingBehind) {
  const std::filesystem::path root = std::getenv("PW5150_ROOT");
  ASSERT_EQ(::setenv("PW5150_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1), 0);
  registry::Key server;
  ASSERT_EQ(server.Create(registry::HKEY_CLASSES_ROOT,
                          u"CLSID\\" + com::FormatGuidU16(kScannerCoclasses[0]) + u"\\LocalServer32"),
            win::ERROR_SUCCESS);
  bus::InstallLocalServerActivator();
  struct Uninstall {
    ~Uninstall() { com::SetLocalServerActivator({}); }
  } uninstall;
  for (int run = 0; run < 3; ++run) {
    com::ComPtr<IKELHAL> hal;
    EXPECT_EQ(com::CoCreateInstance(kScannerCoclasses[0], nullptr, com::CLSCTX_LOCAL_SERVER, IKELHAL::kIid,
                                    reinterpret_cast<void**>(hal.Put())),
              com::RPC_E_DISCONNECTED);
    EXPECT_FALSE(hal);
  }
}

}  // namespace
}  // namespace pw::hal
