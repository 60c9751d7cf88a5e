// The scripted IKELHAL of the panel's tests.
#include "fake_hal.h"

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/guid.h"
#include "platform/com/variant_holder.h"

namespace pw::configpanel::testing {

// A function-local static, so every FakeHal in the process shares one script, built on first use;
// tests reset it by assigning a fresh HalScript.
HalScript& Script() {
  static HalScript script;
  return script;
}

// Only entries starting with "control " count; substr(8) skips that eight-character prefix, and
// the codes come out in call order.
std::vector<com::LONG> HalScript::Codes() const {
  std::vector<com::LONG> codes;
  for (const std::string& call : calls) {
    if (call.rfind("control ", 0) == 0) codes.push_back(std::stol(call.substr(8)));
  }
  return codes;
}

// n counts control calls only, which keeps it aligned with xmlIn, since that gets one entry per
// control call. Later matches overwrite earlier ones, so the last call wins; a code never sent
// gives an empty string.
std::u16string HalScript::LastXml(com::LONG code) const {
  std::u16string xml;
  std::size_t n = 0;
  for (const std::string& call : calls) {
    if (call.rfind("control ", 0) != 0) continue;
    if (std::stol(call.substr(8)) == code) xml = xmlIn[n];
    ++n;
  }
  return xml;
}

// Together with the destructor, this logs and counts instances, so a test can check that every
// created HAL was released and live is back to 0.
FakeHal::FakeHal() {
  Script().calls.push_back("create");
  ++Script().live;
}

FakeHal::~FakeHal() {
  Script().calls.push_back("release");
  --Script().live;
}

// Records the pid and timeout for later checks; status is always 0 and the result comes from
// lockHr.
com::HRESULT FakeHal::LockScanner(com::LONG pid, com::LONG* status, com::DWORD timeout) {
  Script().calls.push_back("lock");
  Script().lockPid = pid;
  Script().lockTimeout = timeout;
  *status = 0;
  return Script().lockHr;
}

com::HRESULT FakeHal::UnlockScanner(com::LONG* status) {
  Script().calls.push_back("unlock");
  *status = 0;
  return Script().unlockHr;
}

com::HRESULT FakeHal::Control(com::LONG code, com::BSTR xmlIn, com::BSTR* xmlOut, com::VARIANT* bufIn,
                              com::VARIANT*) {
  HalScript& s = Script();
  s.calls.push_back("control " + std::to_string(code));
  // A null BSTR is recorded as an empty string, so xmlIn keeps one entry per control call.
  s.xmlIn.emplace_back(xmlIn == nullptr ? u"" : std::u16string(xmlIn, com::SysStringLen(xmlIn)));
  std::optional<std::uint32_t> in;
  // Only a VT_UI4 buffer is recorded; any other or missing buffer is stored as nullopt, which
  // keeps bufIn aligned too.
  if (bufIn != nullptr && bufIn->vt == com::VT_UI4) in = bufIn->ulVal;
  s.bufIn.push_back(in);
  const auto it = s.answers.find(code);
  // A code with no answer returns 0 and leaves *xmlOut untouched.
  if (it == s.answers.end()) return 0;
  // An answer with an empty document also leaves *xmlOut untouched; only its result is returned.
  if (xmlOut != nullptr && !it->second.xml.empty()) {
    *xmlOut = com::SysAllocStringLen(it->second.xml.data(), static_cast<com::UINT>(it->second.xml.size()));
  }
  return it->second.hr;
}

// Registers a multiple-use in-process factory for the fake's class identifier; the cookie is kept
// so the destructor can revoke exactly this registration.
FakeHalRegistration::FakeHalRegistration() {
  com::CLSID clsid{};
  com::CLSIDFromString(kFakeHalClsid, &clsid);
  com::ComPtr<com::IClassFactory> factory = com::MakeClassFactory<FakeHal>();
  com::CoRegisterClassObject(clsid, factory.Get(), com::CLSCTX_INPROC_SERVER, com::REGCLS_MULTIPLEUSE, &cookie_);
}

FakeHalRegistration::~FakeHalRegistration() { com::CoRevokeClassObject(cookie_); }

}  // namespace pw::configpanel::testing
