// The holder of one client's scanner object.
#include "scanner_holder.h"

#include <new>

#include "service_module.h"

namespace pw::hal::service {

// Destruction releases the scanner object, which takes it off the module's list and client
// registry. A call that still holds the shared pointer keeps the object alive until that call
// returns.
CHALScannnerT::~CHALScannnerT() { ReleaseScanner(); }

bool CHALScannnerT::CreateScanner() {
  auto& configuration = module_.Configuration();
  std::shared_ptr<CKELHALScanner> scanner;
  try {
    // The scanner gets this holder as its parent. A failed allocation is turned into a false
    // return, so scanner_ stays as it was.
    scanner = std::make_shared<CKELHALScanner>(this, configuration.symbolic_name.Get(), std::u16string(kLldFileName),
                                               configuration.firmware_updater, false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  {
    std::lock_guard lock(pointer_lock_);
    // The holder's pointer is set before the object goes on the module's list, and outside the
    // pointer lock, so the two locks are never held together here.
    scanner_ = scanner;
  }
  module_.AddScanner(std::move(scanner));
  return true;
}

std::shared_ptr<CKELHALScanner> CHALScannnerT::Scanner() {
  std::lock_guard lock(pointer_lock_);
  return scanner_;
}

void CHALScannnerT::ReleaseScanner() {
  // The list lock comes before the pointer lock, in the module's lock order. On a second release,
  // scanner_ is already null, so RemoveScanner gets a null pointer and finds nothing to remove.
  std::lock_guard list_lock(module_.ScannerListLock());
  std::shared_ptr<CKELHALScanner> released;
  {
    std::lock_guard lock(pointer_lock_);
    released = std::move(scanner_);
  }
  module_.RemoveScanner(released.get());
}

void CHALScannnerT::RegisterClient(CKELHALScannerBase* scanner, std::uint32_t process_id) {
  module_.RegisterClient(scanner, process_id);
}

void CHALScannnerT::UnregisterClient(CKELHALScannerBase* scanner) { module_.UnregisterClient(scanner); }

}  // namespace pw::hal::service
