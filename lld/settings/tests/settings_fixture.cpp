// Shared set-up of the settings model tests.
#include "settings_fixture.h"

#include <cstring>

#include "platform/text.h"

namespace pw::lld::testing {

// Unwraps the converter's result with value(), so every caller relies on its input converting. N
// below does the same in the other direction.
std::u16string U(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value(); }

std::string N(std::u16string_view utf16) { return platform::Utf16ToUtf8(utf16).value(); }

// The record is value-initialised, so each field not set here is zero; DriverFunctionSupport2 is
// one of them, and the window tests set it per case.
pw5150::ScannerAbilityEx TestAbility() {
  pw5150::ScannerAbilityEx ability{};
  // Copies exactly 8 and 4 bytes with no terminator.
  std::memcpy(ability.Vendor, "LUMORA  ", 8);
  std::memcpy(ability.FirmwareVersion, "1.07", 4);
  // The window tests work their flatbed glass limit from this 3532/300 inch length. They take the
  // 600 dpi optical resolution into the device over-scan, 200*200/600 = 66 lines.
  ability.FlatbedMaxWidth = 2550;
  ability.FlatbedMaxLength = 3532;
  ability.OpticalRes = 600;
  ability.HalftoneNum = 3;
  ability.LineartPixelBound = 8;
  ability.HalftonePixelBound = 8;
  ability.ErrorDiffusionPixelBound = 16;
  ability.GrayPixelBound = 4;
  ability.ColorPixelBound = 8;
  return ability;
}

pw5150::NVMData TestNvm() {
  pw5150::NVMData nvm{};
  nvm.PadScanCount = 11;
  nvm.ADFSingleModeScanCount = 20;
  nvm.ADFDuplexModeScanCount = 30;
  nvm.FlatbedScanCount = 40;
  nvm.RollerCount = 50;
  nvm.JamCount = 2;
  nvm.BornYear = 2012;
  nvm.BornMonth = 3;
  nvm.BornDay = 1;
  nvm.FirstScanYear = 2013;
  nvm.FirstScanMonth = 11;
  nvm.FirstScanDay = 24;
  std::memcpy(nvm.SN, "PW5150SIM0001", 13);
  nvm.PowerSavingTime = 15;
  nvm.PowerOffTime = 0;
  return nvm;
}

namespace {

// Derives only to reach m_xmlSettings from outside the class. It adds no state, so Held can cast
// the model SetUp creates.
class ExposedSettings : public CScannerSettings_CV_OEM {
 public:
  SettingsStore& Held() { return m_xmlSettings; }
};

}  // namespace

// Relies on SetUp having created model_ as an ExposedSettings and on model_ not being null, that
// is, not after TearDown.
SettingsStore& SettingsTest::Held() { return static_cast<ExposedSettings&>(*model_).Held(); }

// Clears the device singleton first so that ranges from an earlier test or loop pass do not carry
// over. The ranges are in place before InitModel runs.
void SettingsTest::SetUp() {
  DeviceData::Instance().Clear();
  // The limits the device object takes from the resource and the registry.
  DeviceData::Instance().SetSleepRange({1, 240, 15});
  DeviceData::Instance().SetOffRange({0, 4320, 0});
  // The window expectations are worked from the length limit and margin set below. A 38000/1000
  // inch limit at 200 dpi is 7600 lines, and a 500/1000 inch margin is 100 lines.
  model_ = std::make_unique<ExposedSettings>();
  model_->m_strProductName = u"Quillon Pagewell 5150";
  model_->m_strVendorName = u"Quillon Incorporated";
  model_->m_strScannerModel = u"PW5150";
  model_->m_ulModelID = 0x5150;
  model_->m_ulVendorID = 0x1A2B;
  model_->m_ulTopOverscan = 200;
  model_->m_ulBottomOverscan = 200;
  model_->m_lLengthLimit = 38000;
  model_->m_lOverscanMargin = 500;
}

// Drops the model before clearing the singleton, so a loop pass that calls SetUp again starts from
// nothing.
void SettingsTest::TearDown() {
  model_.reset();
  DeviceData::Instance().Clear();
}

bool SettingsTest::InitModel(const pw5150::ScannerAbilityEx& ability, const pw5150::NVMData& nvm) {
  // Init gets an empty network block and the same string for its last two arguments. Its result is
  // returned so that callers can ASSERT on it.
  return model_->Init(ability, nvm, NetworkBlock{}, u"1, 0, 0, 0", u"1, 0, 0, 0");
}

// The NVRAM record is kept as its raw sizeof bytes, so comparing two snapshots compares the record
// byte for byte.
SettingsTest::Snapshot SettingsTest::Take() {
  const pw5150::NVMData nvm = model_->GetNvData();
  return {N(model_->GetSupported().View()), N(model_->GetCurrent().View()),
          std::string(reinterpret_cast<const char*>(&nvm), sizeof(nvm))};
}

std::unique_ptr<SettingsStore> Parse(std::u16string_view xml) {
  auto store = std::make_unique<SettingsStore>();
  // ParseXML takes a NUL-terminated pointer, which a string_view need not provide, so the text is
  // copied into a string first. The store is returned even when parsing fails.
  const std::u16string text(xml);
  EXPECT_TRUE(store->ParseXML(text.c_str())) << N(xml);
  return store;
}

std::string TextAt(SettingsStore& store, const std::string& xpath) {
  store.SeekRootNode();
  const std::u16string path = U(xpath);
  com::Bstr text;
  if (!store.SetContext(path.c_str()) || !store.GetContextText(text)) return "<none>";
  return N(text.View());
}

bool Exists(SettingsStore& store, const std::string& xpath) {
  store.SeekRootNode();
  return store.SetContext(U(xpath).c_str());
}

}  // namespace pw::lld::testing

namespace pw::lld::testing {

std::u16string Edited(std::u16string_view xml, const std::vector<Edit>& edits) {
  auto doc = Parse(xml);
  // Edits run in order on one parsed copy, each from the root. An edit can therefore clear
  // IsCurrent on one value and set it on another, as the window cases do.
  for (const Edit& edit : edits) {
    doc->SeekRootNode();
    EXPECT_TRUE(doc->SetContext(U(edit.path).c_str())) << edit.path;
    if (edit.attribute == nullptr) {
      doc->SetContextText(edit.value);
    } else if (edit.value == nullptr) {
      doc->RemoveAttribute(edit.attribute);
    } else {
      doc->SetAttribute(edit.attribute, edit.value);
    }
  }
  // Returns the whole edited document, so the caller converts this copy and the model's own
  // supported document is left unchanged.
  com::Bstr text;
  EXPECT_TRUE(doc->GetDocumentXml(text));
  return text.ToU16String();
}

}  // namespace pw::lld::testing
