// The host's IModuleConsumer.
#include "consumer.h"

namespace pw::modulehost {

// A null pointer gives E_POINTER; otherwise it reports the switch that SetAbort last set.
com::HRESULT Consumer::GetAbortFlag(com::VARIANT_BOOL* abort) {
  if (abort == nullptr) return com::E_POINTER;
  *abort = abort_.load() ? com::VARIANT_TRUE : com::VARIANT_FALSE;
  return com::S_OK;
}

}  // namespace pw::modulehost
