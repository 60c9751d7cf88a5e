// The fake IKELHAL as an in-process server library, answering a scanner's documents, for whole-program tests.
#include <array>

#include "fake_hal.h"
#include "platform/com/class_factory.h"
#include "platform/com/guid.h"
#include "platform/com/server_exports.h"

namespace {

using pw::configpanel::testing::FakeHal;
using pw::configpanel::testing::Script;

// Runs during the library's static initialisation, so the shared script holds these answers before
// any FakeHal is created; the bool only gives the lambda a place to run.
const bool kAnswers = [] {
  Script().answers[pw::hal::KELHAL_CC_INFO] = {
      0, u"<KELScanner><SerialNumber>sim0001</SerialNumber><FirmwareVersion>1.00</FirmwareVersion>"
         u"<DriverVersion>1.0.0.0</DriverVersion><TWAINDSVersion>1.0.0.0</TWAINDSVersion>"
         u"<PowerSaveTimeout>15</PowerSaveTimeout><PowerOffTimeout>0</PowerOffTimeout><PadScanCount>12</PadScanCount>"
         u"<RollerScanCount>34</RollerScanCount><ADFJamCount>0</ADFJamCount><FlatbedScanCount>5</FlatbedScanCount>"
         u"<ADFSimplexCount>6</ADFSimplexCount><ADFDuplexCount>7</ADFDuplexCount></KELScanner>"};
  // The supported-settings answer gives the sleep timeout a range of 1 to 240, step 1, default 15,
  // and the off timeout a range of 0 to 4320, step 1, default 0.
  Script().answers[pw::hal::KELHAL_CC_GET_SUPPORTED] = {
      0, u"<Settings><HardwareSettings><SleepTimeout><Range><Value Minimum=\"1\" Maximum=\"240\" Step=\"1\" "
         u"Default=\"15\">15</Value></Range></SleepTimeout><OffTimeout><Range><Value Minimum=\"0\" "
         u"Maximum=\"4320\" Step=\"1\" Default=\"0\">0</Value></Range></OffTimeout></HardwareSettings></Settings>"};
  return true;
}();

// The only class this library serves: the fake HAL under its test class identifier, made through
// the same factory the tests register in process.
const std::array kClasses = {
    pw::com::ClassEntry{*pw::com::ParseGuid(std::u16string_view(pw::configpanel::testing::kFakeHalClsid)),
                        &pw::com::MakeClassFactory<FakeHal>},
};

}  // namespace

// Looks the requested class up in kClasses and hands back its factory for the requested interface.
PW_EXPORT pw::com::HRESULT PW_STDCALL DllGetClassObject(const pw::com::CLSID& clsid, const pw::com::IID& iid,
                                                        void** object) {
  return pw::com::GetClassObjectFromTable(kClasses, clsid, iid, object);
}

// Whether the library may unload is left to the module-wide check.
PW_EXPORT pw::com::HRESULT PW_STDCALL DllCanUnloadNow() { return pw::com::CanUnloadModule(); }
