// CKELCorVaneOEMLLD: counter resets, the Load and Lamp controls, the paper sensor and the profile list.
#include <cstddef>
#include <cstring>

#include "lld/corvane_oem.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/lld_errors.h"
#include "lld/settings/settings_xml.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {
namespace {

// A resettable counter: its element, its field, and the NVRAM group the
// scanner writes it with (page counters or feeder counters).
struct CounterField {
  // The node name ResetScannerCounter compares with the name found at the caller's path.
  const char16_t* element;
  // Byte offset of the counter's 4-byte value within NVMData; the zero is copied there.
  std::size_t offset;
  // Which tagged block SendCounterReset sends for this counter.
  CounterGroup group;
};

// The lookup scans every entry without stopping, so if names were ever repeated the last entry
// would win.
constexpr CounterField kCounters[] = {
    {u"PadScanCount", offsetof(pw5150::NVMData, PadScanCount), CounterGroup::Pages},
    {u"RollerScanCount", offsetof(pw5150::NVMData, RollerCount), CounterGroup::Feeder},
    {u"ADFSimplexCount", offsetof(pw5150::NVMData, ADFSingleModeScanCount), CounterGroup::Pages},
    {u"ADFDuplexCount", offsetof(pw5150::NVMData, ADFDuplexModeScanCount), CounterGroup::Pages},
    {u"ADFMultifeedCount", offsetof(pw5150::NVMData, MultifeedCount), CounterGroup::Feeder},
    {u"ADFJamCount", offsetof(pw5150::NVMData, JamCount), CounterGroup::Feeder},
    {u"FlatbedScanCount", offsetof(pw5150::NVMData, FlatbedScanCount), CounterGroup::Pages},
};

// The NVRAM tags of the two groups: the four page counters (16 bytes from 0)
// and the roller, multifeed and jam counters (12 bytes from 73).
constexpr std::uint32_t kTagPageCounters = 8;
constexpr std::uint32_t kTagFeederCounters = 9;


// Reads the first four bytes of a caller buffer through memcpy, so the buffer needs no alignment.
// Every caller shown checks that at least 4 bytes are present before calling.
std::uint32_t ValueOf(const void* pIn) {
  std::uint32_t value = 0;
  std::memcpy(&value, pIn, sizeof value);
  return value;
}

}  // namespace

// Sends the whole group that contains the reset counter: 16 bytes (four 4-byte counters) from
// PadScanCount, or 12 bytes (three) from RollerCount. The record must therefore hold the current
// values of the group's other counters. Returns LLD_OK, or the engine's last error if the send
// fails.
std::uint32_t CKELCorVaneOEMLLD::SendCounterReset(const pw5150::NVMData& record, CounterGroup group) {
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  const bool sent = group == CounterGroup::Pages
                        ? engine.SendNvramField(bytes + offsetof(pw5150::NVMData, PadScanCount), 16, kTagPageCounters)
                        : engine.SendNvramField(bytes + offsetof(pw5150::NVMData, RollerCount), 12, kTagFeederCounters);
  return sent ? LLD_OK : engine.LastError();
}

// Resets one counter to zero, only while the scanner is locked. strIn is a path into the
// scanner-info document, and the name of the node it selects picks the counter. The input must be
// a 4-byte value equal to 0; any other value is refused.
std::uint32_t CKELCorVaneOEMLLD::ResetScannerCounter(const char16_t* strIn, const void* pIn, std::size_t stSizeIn) {
  support::CFuncTraceHolder trace(*this, "ResetScannerCounter");
  if (m_ulStatus != kStateLocked) {
    LogError("ResetScannerCounter failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  if (pIn == nullptr || stSizeIn < 4) {
    LogError("ResetScannerCounter failed because stSizeIn = %d", static_cast<int>(stSizeIn));
    return LLD_E_INVALID_PARAMETER;
  }
  const std::uint32_t value = ValueOf(pIn);
  if (value != 0) {
    LogError("ResetScannerCounter failed because *pIn = %d", static_cast<int>(value));
    return LLD_E_XML_INVALID_VALUE;
  }
  com::Bstr info;
  std::uint32_t nvram_read = LLD_OK;
  // While locked, this call re-reads NVRAM and stores the result in m_pSettings; nvram_read
  // receives that read's outcome. The returned document is also the one strIn is resolved against.
  const std::uint32_t built = GetScannerInfoString(info.Put(), &nvram_read);
  if (built != LLD_OK) {
    LogError("ResetScannerCounter failed because GetScannerInfoString failed");
    return built;
  }
  ScopedSettingsStore holder;
  SettingsStore& store = holder.store;
  if (!store.ParseXML(info.Get())) {
    LogError("ResetScannerCounter failed because ParseXML failed");
    return LLD_E_UNEXPECTED;
  }
  // A null path and a path that matches no node are refused in the same way.
  if (strIn == nullptr || !store.SetContext(strIn)) {
    LogError("ResetScannerCounter failed because SetContext failed - %s", LogText(strIn ? strIn : u"").c_str());
    return LLD_E_XML_INVALID_VALUE;
  }
  const auto name = NodeName(store);
  if (!name) {
    LogError("ResetScannerCounter failed because GetCurrentNodeName failed - %s", LogText(strIn).c_str());
    return LLD_E_XML_INVALID_VALUE;
  }
  const CounterField* field = nullptr;
  for (const CounterField& counter : kCounters) {
    if (*name == counter.element) field = &counter;
  }
  if (field == nullptr) {
    LogError("ResetScannerCounter failed because of unsupported counter - %s", LogText(*name).c_str());
    return LLD_E_XML_INVALID_VALUE;
  }
  // Only the counter's group goes to the scanner, taken from the record read
  // just now: a group from the kept copy would roll its other counters back.
  if (nvram_read != LLD_OK) {
    LogError("ResetScannerCounter failed because ReadNVRAM failed with %d", static_cast<int>(nvram_read));
    return nvram_read;
  }
  pw5150::NVMData record = m_pSettings->GetNvData();
  // Overwrites only the chosen counter with 0. For ADFJamCount, the 4 bytes at JamCount's offset
  // are replaced.
  std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + field->offset, &value, sizeof value);
  const std::uint32_t sent = SendCounterReset(record, field->group);
  if (sent != LLD_OK) {
    LogError("ResetScannerCounter failed because SendNVRAM failed");
    return sent;
  }
  // The kept copy changes only after the scanner accepted the block, so a failed send leaves it as
  // just read.
  m_pSettings->SetNvData(record);
  return LLD_OK;
}

// Runs a control, only while locked, with a 4-byte input. strIn is resolved in the
// supported-settings document. The node must carry Name="Control", and its Type chooses the
// action: Load runs a media check and ignores the input value. Lamp switches the lamp on for a
// non-zero value and off for 0. Any other Type is refused.
std::uint32_t CKELCorVaneOEMLLD::ExecControl(const char16_t* strIn, const void* pIn, std::size_t stSizeIn) {
  support::CFuncTraceHolder trace(*this, "ExecControl");
  if (m_ulStatus != kStateLocked) {
    LogError("ExecControl failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  if (pIn == nullptr || stSizeIn < 4) {
    LogError("ExecControl failed because stSizeIn = %d", static_cast<int>(stSizeIn));
    return LLD_E_INVALID_PARAMETER;
  }
  const com::Bstr supported = m_pSettings->GetSupported();
  if (supported.IsNull()) {
    LogError("ExecControl failed because GetSupported failed");
    return LLD_E_UNEXPECTED;
  }
  ScopedSettingsStore holder;
  SettingsStore& store = holder.store;
  if (!store.ParseXML(supported.Get())) {
    LogError("ExecControl failed because ParseXML failed");
    return LLD_E_UNEXPECTED;
  }
  if (strIn == nullptr || !store.SetContext(strIn)) {
    LogError("ExecControl failed because SetContext failed - %s", LogText(strIn ? strIn : u"").c_str());
    return LLD_E_XML_INVALID_VALUE;
  }
  const auto name = AttributeOf(store, u"Name");
  if (!name) {
    LogError("ExecControl failed because GetAttribute Name");
    return LLD_E_XML_INVALID_VALUE;
  }
  if (*name != u"Control") {
    LogError("ExecControl failed because of unsupported function - %s", LogText(*name).c_str());
    return LLD_E_XML_INVALID_VALUE;
  }
  const auto type = AttributeOf(store, u"Type");
  if (!type) {
    LogError("ExecControl failed because GetAttribute \"Type\" failed");
    return LLD_E_XML_INVALID_VALUE;
  }
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  if (*type == u"Load") {
    std::uint8_t status = 0;
    // Holding EngineLock keeps this media check from interleaving with the ones GetStatus runs and
    // with CloseScanner's unload. The status byte it returns is not examined.
    std::lock_guard lock(engine.EngineLock());
    if (!engine.MediaCheck(&status)) {
      LogError("ExecControl failed because MediaCheck failed with %d", static_cast<int>(engine.LastError()));
      return engine.LastError();
    }
    return LLD_OK;
  }
  if (*type == u"Lamp") {
    if (!engine.LampControl(ValueOf(pIn) != 0)) {
      LogError("ExecControl failed because LampControl() failed");
      return engine.LastError();
    }
    return LLD_OK;
  }
  LogError("ExecControl failed because of unsupported control");
  return LLD_E_XML_INVALID_VALUE;
}

// Reports 1 when the paper sensor sees media, otherwise 0. It works while locked or in any later
// state. The state is zeroed first, so every early return leaves 0. The path must select a node
// with Usage="Poll" and Type="Media", and the node three levels up must have Type "ADF" or
// "Feeder".
std::uint32_t CKELCorVaneOEMLLD::PollSensor(const char16_t* strIn, std::uint32_t* pulState) {
  support::CFuncTraceHolder trace(*this, "PollSensor");
  *pulState = 0;
  if (m_ulStatus < kStateLocked) {
    LogError("PollSensor failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  const com::Bstr supported = m_pSettings->GetSupported();
  if (supported.IsNull()) {
    LogError("PollSensor failed because GetSupported failed");
    return LLD_E_UNEXPECTED;
  }
  ScopedSettingsStore holder;
  SettingsStore& store = holder.store;
  // Each check logs its own reason and clears recognised; they all end in the one refusal below.
  bool recognised = store.ParseXML(supported.Get());
  if (!recognised) LogError("PollSensor failed because ParseXML failed");
  if (recognised && (strIn == nullptr || !store.SetContext(strIn))) {
    LogError("PollSensor failed because SetContext failed - %s", LogText(strIn ? strIn : u"").c_str());
    recognised = false;
  }
  if (recognised && AttributeOf(store, u"Usage") != std::optional<std::u16string>(u"Poll")) {
    LogError("PollSensor failed because GetAttribute \"Usage\" failed");
    recognised = false;
  }
  if (recognised) {
    const auto type = AttributeOf(store, u"Type");
    if (!type) LogError("PollSensor failed because GetAttribute \"Type\" failed");
    // A missing Type is an empty optional, which never equals "Media", so recognised becomes
    // false.
    recognised = type == std::optional<std::u16string>(u"Media");
  }
  if (!recognised) {
    LogError("PollSensor failed because of unrecognized sensor type or bad XPath");
    return LLD_E_XML_INVALID_VALUE;
  }
  // Sensor item, its list, the Sensors element: the document source above them.
  const char* ups[] = {"PollSensor failed because SeekParent_0 failed", "PollSensor failed because SeekParent_1 failed",
                       "PollSensor failed because SeekParent_2 failed"};
  // Climbs exactly three levels, one failure message per level, to reach the document-source node.
  for (const char* failure : ups) {
    if (!store.SeekParent()) {
      LogError("%s", failure);
      LogError("PollSensor failed because of unsupported document source");
      return LLD_E_XML_INVALID_VALUE;
    }
  }
  const auto source = AttributeOf(store, u"Type");
  if (!source || (*source != u"ADF" && *source != u"Feeder")) {
    if (!source) LogError("PollSensor failed because GetAttribute \"Type\" failed");
    LogError("PollSensor failed because of unsupported document source");
    return LLD_E_XML_INVALID_VALUE;
  }
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  // A requested reload is carried out before the sensor is read. If the reload fails, the call
  // returns LLD_OK with the state still 0.
  if (engine.ReloadRequested() &&
      !engine.Reload(m_strDevicePath, m_strEngineFile, m_ulVendorID, m_ulProductID, m_bReloadOnDemand)) {
    return LLD_OK;
  }
  std::uint8_t paper = 0;
  if (!engine.ReadPaperSensor(&paper)) {
    LogError("PollSensor failed because MediaCheck failed with %d", static_cast<int>(engine.LastError()));
    return engine.LastError();
  }
  *pulState = paper != 0 ? 1 : 0;
  return LLD_OK;
}

// Writes the LCD profile list while the scanner is locked or in a later state. A 4-byte button
// mode in pIn is applied first, before strIn is checked. A call that fails later on has therefore
// still changed the mode. The list is written only when the scanner's stored text differs from
// what strIn would become.
std::uint32_t CKELCorVaneOEMLLD::WriteLCDProfiles(const void* pIn, std::size_t stSizeIn, const char16_t* strIn) {
  support::CFuncTraceHolder trace(*this, "WriteLCDProfiles");
  if (m_ulStatus <= kStateOpen) {
    LogError("WriteLCDProfiles failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  if (pIn != nullptr) {
    // The mode is read only from a whole 4-byte input.
    if (stSizeIn < 4) return LLD_E_INVALID_PARAMETER;
    engine.SetButtonMode(ValueOf(pIn));
  }
  if (strIn == nullptr) return LLD_E_INVALID_PARAMETER;
  // A character the scanner's store has no byte for is refused before anything
  // is written: stored as a stand-in it would differ on every later call.
  if (!ProfileTextFits(strIn)) {
    LogError("WriteLCDProfiles failed because the profile list holds a character the scanner cannot store");
    return LLD_E_XML_INVALID_VALUE;
  }
  // Profile initialization runs before every read and write of the list, and its failure is
  // returned as is.
  if (!engine.InitializeProfiles()) return engine.LastError();
  std::u16string held;
  ProfileLayout layout;
  const std::uint32_t read = engine.ReadProfileList(&held, &layout);
  // A failed read returns before anything is written.
  if (read != LLD_OK) return read;
  // Compared as the scanner will hold it, so a text its slots cut is not
  // written again on every call.
  if (held == StoredProfileText(strIn, layout)) return LLD_OK;
  return engine.WriteProfileList(strIn);
}

}  // namespace pw::lld
