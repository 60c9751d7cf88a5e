// A scripted IKELHAL for the panel's tests, registered in the process under its own class identifier.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hal/control_codes.h"
#include "hal/kelhal.h"
#include "platform/com/object.h"

namespace pw::configpanel::testing {

inline constexpr const char16_t* kFakeHalClsid = u"{5A1E0C3B-6F2D-4B8E-9C71-0D3E2F4A5B6C}";
inline constexpr const char16_t* kServiceClsid = u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// One answer of Control: its result and the document it hands back.
struct Answer {
  com::HRESULT hr = 0;
  std::u16string xml;
};

// What every fake HAL of the process does and saw.
struct HalScript {
  std::map<com::LONG, Answer> answers;  // codes without an entry answer 0 and no document
  // The real HAL answers in the result (170 busy, a failure) and always sets *lpStatus to 0.
  com::HRESULT lockHr = 0;
  com::HRESULT unlockHr = 0;
  com::LONG lockPid = 0;       // what the last LockScanner was given
  com::DWORD lockTimeout = 0;
  // "create", "lock", "unlock", "control <code>", "release"
  std::vector<std::string> calls;
  std::vector<std::u16string> xmlIn;        // per control call
  std::vector<std::optional<std::uint32_t>> bufIn;  // per control call
  int live = 0;

  std::vector<com::LONG> Codes() const;
  // The XML sent with the last call of `code`.
  std::u16string LastXml(com::LONG code) const;
};
HalScript& Script();

class FakeHal final : public com::ComObject<hal::IKELHAL> {
 public:
  FakeHal();
  ~FakeHal() override;
  com::HRESULT GetTypeInfoCount(com::UINT*) override { return com::E_NOTIMPL; }
  com::HRESULT GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(com::REFIID, com::OLECHAR**, com::UINT, com::LCID, com::DISPID*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT Invoke(com::DISPID, com::REFIID, com::LCID, com::USHORT, com::DISPPARAMS*, com::VARIANT*,
                      com::EXCEPINFO*, com::UINT*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT LockScanner(com::LONG pid, com::LONG* status, com::DWORD timeout) override;
  com::HRESULT UnlockScanner(com::LONG* status) override;
  com::HRESULT Control(com::LONG code, com::BSTR xmlIn, com::BSTR* xmlOut, com::VARIANT* bufIn,
                       com::VARIANT* bufOut) override;
  com::HRESULT Read(com::BSTR, com::BSTR, com::LONG) override { return com::E_NOTIMPL; }
};

// Registers the fake's class object for the test's lifetime.
class FakeHalRegistration {
 public:
  FakeHalRegistration();
  ~FakeHalRegistration();

 private:
  com::DWORD cookie_ = 0;
};

}  // namespace pw::configpanel::testing
