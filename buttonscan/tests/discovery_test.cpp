// Device discovery on a registry written by pw5150-devinstall: found devices, the friendly-name list, retries on a virtual clock and profile copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "device_installer.h"
#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "pw5150_model.h"
#include "qp4kelhal.h"
#include "simscanner/sim_server.h"

namespace pw::qppw5150 {
namespace {

namespace fs = std::filesystem;

// A CQP4KELHAL set up with the model's constants whose pause hook is replaced, so retries run on a
// virtual clock. Each pause bumps pauses and adds its milliseconds to waited instead of sleeping,
// and the test returns at once. Tests reset pauses between phases to count only one call's
// retries.
class DiscoveryScanner : public CQP4KELHAL {
 public:
  DiscoveryScanner() {
    SetModel(model::kModelName, model::kHardwareId, model::kImageCaps, model::Defaults(), model::kMinWidth,
             model::kMinHeight, model::kMinAdfLongDocLimit);
    set_pause([this](std::uint32_t ms) {
      ++pauses;
      waited += ms;
    });
  }
  int pauses = 0;
  std::uint32_t waited = 0;
};

// One device entry names a data source of each width; the module takes its own width's.
constexpr const char* kDataSource32 = "/opt/pw5150/libPW5150DS.so";
constexpr const char* kDataSource64 = "/opt/pw5150/64/libPW5150DS.so";
// Picks the 64-bit path when pointers are 8 bytes and the 32-bit one otherwise, so the data-source
// checks hold on either build width. It repeats the two constants above as UTF-16 text, so a
// change to one must be made in both.
const std::u16string kOwnWidthDataSource = sizeof(void*) == 8 ? u"/opt/pw5150/64/libPW5150DS.so" : u"/opt/pw5150/libPW5150DS.so";

class DiscoveryTest : public ::testing::Test {
 protected:
  // Installs a simulated scanner; `attached` starts its simulator.
  std::string Install(const std::string& serial, bool attached, const std::string& name = {}) {
    // Both data-source paths go into every request, and the module picks one at lookup. An install
    // error is reported but does not stop the test, so later checks may fail as a result.
    devinstall::InstallRequest request;
    request.address.serial = serial;
    request.friendly_name = name;
    request.twain_ds_path = kDataSource32;
    request.twain_64_path = kDataSource64;
    const devinstall::InstallResult result = devinstall::Install(request);
    EXPECT_EQ(result.error, 0u) << result.message;
    // Only an attached device gets a simulator. It lives in servers_ for the whole test; a device
    // that is not attached exists only as registry values.
    if (attached) {
      simscanner::DeviceOptions options;
      options.serial = serial;
      servers_.push_back(std::make_unique<simscanner::SimServer>(options));
    }
    // These two values are written after the installer runs, so every instance holds both.
    // MissingValuesCostTheirRetries deletes one to force the lookup's retries.
    Key(result.instance).SetString(u"INPROC_CLSID", u"{11111111-2222-3333-4444-555555555555}");
    Key(result.instance).SetString(u"HAL_CLSID", u"{66666666-2222-3333-4444-555555555555}");
    return result.instance;
  }
  // Opens the instance's key under HKLM for reading and writing. If the open fails, the test
  // records a failure and gets back an unopened Key.
  registry::Key Key(const std::string& instance) {
    registry::Key key;
    EXPECT_EQ(key.Open(registry::Key(registry::HKEY_LOCAL_MACHINE), stillimage::InstanceKeyPath(instance),
                       registry::KEY_READ | registry::KEY_WRITE),
              0u);
    return key;
  }
  // The profile folder lies under the directory named by the PW5150_ROOT environment variable,
  // which the test environment has to set.
  static fs::path Profiles() {
    return fs::path(std::getenv("PW5150_ROOT")) / "programfiles" / "Lumora" / "Quickpress 4.0" / "Profiles";
  }
  // If the file cannot be opened, the stream yields nothing and the result is empty, so two
  // missing files compare equal.
  static std::string Read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns the count FindDevice writes; -1 stays only if the call never writes it.
  std::int32_t Found() {
    std::int32_t found = -1;
    EXPECT_EQ(scanner_.FindDevice(&found), com::S_OK);
    return found;
  }
  // The dispatcher's status is ignored here; tests check the effect through FindDevice and
  // twain_ds_path afterwards.
  void Select(std::int32_t number) {
    _QPSCANINFO info{};
    info.Value = number;
    std::uint32_t status = 0;
    scanner_.DispatchScanCommand(QPSCAN_SET_FRIENDLY_NUMBER, &info, &status);
  }

  // servers_ is declared before scanner_, so the scanner is destroyed first and its simulators
  // outlive it.
  std::vector<std::unique_ptr<simscanner::SimServer>> servers_;
  DiscoveryScanner scanner_;
};

TEST_F(DiscoveryTest, NothingInstalled) {
  EXPECT_EQ(Found(), 0);
  scanner_.BuildFriendlyNameList();
  // With nothing installed there is no name at all, not an empty one.
  EXPECT_FALSE(scanner_.friendly_name().has_value());
}

TEST_F(DiscoveryTest, OneAttachedScanner) {
  const std::string instance = Install("SIM0001", true);
  EXPECT_EQ(Found(), 1);
  EXPECT_EQ(scanner_.twain_ds_path(), kOwnWidthDataSource);
  EXPECT_EQ(scanner_.class_key_path(),
            "SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\" + instance);
  // Every value is present, so the lookup finds the device on its first try without pausing.
  EXPECT_EQ(scanner_.pauses, 0);
  scanner_.BuildFriendlyNameList();
  EXPECT_EQ(scanner_.friendly_name(), u"Quillon Pagewell 5150");
}

TEST_F(DiscoveryTest, TwoScannersOneNotAttached) {
  Install("SIM0001", true);
  Install("SIM0002", false);
  scanner_.BuildFriendlyNameList();
  // The list joins the names with ':' and numbers the second device " #2".
  EXPECT_EQ(scanner_.friendly_name(), u"Quillon Pagewell 5150:Quillon Pagewell 5150 #2");
  // After the list is built, the friendly name is the joined string, and no single device carries
  // it.
  EXPECT_EQ(Found(), 0) << "no device carries the joined name";
  // The second scanner got a copy of the base profile; the first none of its own.
  EXPECT_EQ(Read(Profiles() / "Quillon Pagewell 5150 #2.qp"), Read(Profiles() / "Quillon Pagewell 5150.qp"));
  // Exactly the base profile and the one copy, so no other file was created.
  EXPECT_EQ(std::distance(fs::directory_iterator(Profiles()), fs::directory_iterator()), 2);
  // Number 2 selects the scanner that is not attached. Number 0 then returns to the base name,
  // which belongs to the attached device.
  Select(2);
  EXPECT_FALSE(scanner_.twain_ds_path().size()) << "a scanner that is not attached is not found";
  EXPECT_EQ(Found(), 0);
  Select(0);
  EXPECT_EQ(Found(), 1);
}

TEST_F(DiscoveryTest, MissingValuesCostTheirRetries) {
  const std::string first = Install("SIM0001", true);
  Key(first).DeleteValue(u"INPROC_CLSID");
  EXPECT_EQ(Found(), 1) << "found, though a value is missing";
  // One missing value costs six pauses totalling 3000 ms, and the device is still found.
  EXPECT_EQ(scanner_.pauses, 6);
  EXPECT_EQ(scanner_.waited, 3000u);
  EXPECT_EQ(scanner_.twain_ds_path(), kOwnWidthDataSource);

  // An image-class device without a friendly name: six pauses in the search,
  // seven attempts with six pauses in the list, then left out.
  const std::string second = Install("SIM0002", true);
  Key(second).DeleteValue(u"FriendlyName");
  // The deleted value is restored so that only the nameless second device can cause retries.
  Key(first).SetString(u"INPROC_CLSID", u"{11111111-2222-3333-4444-555555555555}");
  scanner_.pauses = 0;
  Select(2);
  EXPECT_EQ(scanner_.pauses, 6 + 0) << "only the nameless device retries";
  scanner_.pauses = 0;
  scanner_.BuildFriendlyNameList();
  // The nameless device costs six pauses in the list as well, then drops out, leaving only the
  // base name.
  EXPECT_EQ(scanner_.pauses, 6);
  EXPECT_EQ(scanner_.friendly_name(), u"Quillon Pagewell 5150");
}

TEST_F(DiscoveryTest, ProfilesAreNeverOverwrittenAndHostileNamesGetNone) {
  Install("SIM0001", false);
  const std::string gone = Install("SIM0002", false, "Quillon Pagewell 5150 #2");
  // A device marked Uninstalled 1 gets no profile copy.
  Key(gone).SetDword(u"Uninstalled", 1);
  Install("SIM0003", false, "Quillon Pagewell 5150 #3");
  Install("SIM0004", false, "Quillon Pagewell 5150 #4");
  Install("SIM0005", false, "x/../../evil #5");
  // The installer refuses such a name; a registry edited by hand can still hold one.
  Key(Install("SIM0006", false, "plain name #6")).SetString(u"FriendlyName", u"bad\tname #6");
  {
    // An existing #3 profile must keep its content ("mine") through the list build.
    std::ofstream(Profiles() / "Quillon Pagewell 5150 #3.qp") << "mine";
  }
  const fs::path outside = fs::path(std::getenv("PW5150_ROOT")) / "outside.txt";
  // The #4 profile is a link to a file that does not yet exist. The build must neither replace the
  // link nor create its target.
  fs::create_symlink(outside, Profiles() / "Quillon Pagewell 5150 #4.qp");

  scanner_.BuildFriendlyNameList();
  EXPECT_FALSE(fs::exists(fs::symlink_status(Profiles() / "Quillon Pagewell 5150 #2.qp"))) << "Uninstalled 1";
  EXPECT_EQ(Read(Profiles() / "Quillon Pagewell 5150 #3.qp"), "mine");
  EXPECT_TRUE(fs::is_symlink(Profiles() / "Quillon Pagewell 5150 #4.qp"));
  EXPECT_FALSE(fs::exists(outside)) << "the link was followed";
  // Only the base profile, the #3 file and the #4 link are present; #2, the path-like name and the
  // tab name got none.
  EXPECT_EQ(std::distance(fs::directory_iterator(Profiles()), fs::directory_iterator()), 3);
  // The name with parent-directory parts produced no file two levels above the profile folder.
  EXPECT_FALSE(fs::exists(fs::path(std::getenv("PW5150_ROOT")) / "programfiles" / "Lumora" / "evil #5.qp"));
  // Every name is still listed.
  EXPECT_EQ(scanner_.friendly_name()->find(u"bad\tname #6") != std::u16string::npos, true);
}

}  // namespace
}  // namespace pw::qppw5150
