// Template body of CatchAtBoundary (included by com_error.h only).
#pragma once

#include <new>
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

template <typename Body, typename OnError>
HRESULT CatchAtBoundary(Body&& body, OnError&& on_error) noexcept {
  try {
    return body();
  } catch (const ComError& error) {
    // The logging callback is wrapped so that its own throw cannot leave this noexcept function,
    // which would end in std::terminate.
    try { on_error(error); } catch (...) {}
    return error.Error();
  } catch (const std::bad_alloc& error) {
    try { on_error(error); } catch (...) {}
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    try { on_error(error); } catch (...) {}
    return E_FAIL;
  } catch (...) {
    // Exceptions not derived from std::exception skip on_error, since it only takes a
    // std::exception.
    return E_UNEXPECTED;
  }
}

}  // namespace pw::platform::com
