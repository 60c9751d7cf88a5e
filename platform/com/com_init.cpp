// CoInitializeEx/CoUninitialize: the per-thread count and apartment model.
#include "platform/com/activation.h"

namespace pw::platform::com {

namespace {

// The count tracks the nesting of calls on this thread. The apartment flag holds the model chosen
// by the first successful call.
struct ThreadComState {
  unsigned count = 0;
  bool apartment = false;  // single-threaded apartment (else multithreaded)
};

thread_local ThreadComState t_state;

}  // namespace

// A nested call with the same model bumps the count and returns S_FALSE. A call with the other
// model gets RPC_E_CHANGED_MODE and leaves the count unchanged. Any flags without
// COINIT_APARTMENTTHREADED select the multithreaded model.
HRESULT CoInitializeEx(void* reserved, DWORD coinit) {
  if (reserved != nullptr) return E_INVALIDARG;
  const bool apartment = (coinit & COINIT_APARTMENTTHREADED) != 0;
  if (t_state.count > 0) {
    if (t_state.apartment != apartment) return RPC_E_CHANGED_MODE;
    ++t_state.count;
    return S_FALSE;
  }
  t_state.count = 1;
  t_state.apartment = apartment;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// Extra calls at zero are ignored. Once the count reaches zero, the next CoInitializeEx may pick
// either model.
void CoUninitialize() {
  if (t_state.count > 0) --t_state.count;
}

bool IsComInitialized() { return t_state.count > 0; }

}  // namespace pw::platform::com
