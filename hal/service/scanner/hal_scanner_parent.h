// IHALScannerParent: how a scanner object reaches the object that owns it.
#pragma once

#include <cstdint>
#include <string>

namespace pw::hal {

class CKELHALScannerBase;

// The coclass holder of a client's scanner object, or the service module for
// the service's own scanner.
class IHALScannerParent {
 public:
  virtual void ReleaseScanner() = 0;
  virtual void SweepDeadClients() = 0;
  virtual void RegisterClient(CKELHALScannerBase* scanner, std::uint32_t process_id) = 0;
  virtual void UnregisterClient(CKELHALScannerBase* scanner) = 0;
  // The program copy's FriendlyName, which names the button-scan signals;
  // empty where the holder has none.
  virtual std::u16string FriendlyName() { return {}; }

 protected:
  ~IHALScannerParent() = default;
};

}  // namespace pw::hal
