// ComError: a failed HRESULT raised as an exception by code that calls COM objects through wrappers.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace pw::platform::com {

// Thrown by the wrappers of COM calls (and by the BSTR and VARIANT holders when
// memory runs out); caught at a COM method's boundary, logged and returned.
class ComError : public std::exception {
 public:
  // The description defaults to HResultText(hr); the source names the failing
  // object or call when known. Both are UTF-8.
  explicit ComError(HRESULT hr, std::string description = {}, std::string source = {});

  HRESULT Error() const noexcept { return hr_; }
  const std::string& Description() const noexcept { return description_; }
  const std::string& Source() const noexcept { return source_; }
  // The system's text for the HRESULT, whatever the description says.
  std::string ErrorMessage() const { return HResultText(hr_); }
  // "0x%08X: description".
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  HRESULT hr_;
  std::string description_;
  std::string source_;
  std::string what_;
};

// Raises ComError for `hr` (whether it failed or not: callers decide).
[[noreturn]] void IssueError(HRESULT hr, std::string description = {}, std::string source = {});

// Returns `hr` when it succeeded (positive codes such as S_FALSE or 170 pass
// through for the caller to read) and raises ComError when it failed; `source`
// names the call for the exception.
inline HRESULT CheckHr(HRESULT hr, std::string_view source = {}) {
  if (FAILED(hr)) IssueError(hr, {}, std::string(source));
  return hr;
}

// Runs `body` and turns what it raises into the HRESULT a COM method returns:
// ComError gives its own code, std::bad_alloc E_OUTOFMEMORY, anything else
// derived from std::exception E_FAIL. `on_error` (if given) sees the exception
// first, for logging. Only for method boundaries: never lets an exception out.
template <typename Body, typename OnError>
HRESULT CatchAtBoundary(Body&& body, OnError&& on_error) noexcept;
template <typename Body>
HRESULT CatchAtBoundary(Body&& body) noexcept {
  return CatchAtBoundary(static_cast<Body&&>(body), [](const std::exception&) {});
}

}  // namespace pw::platform::com

#include "platform/com/com_error_inl.h"
#include "platform/layer_namespaces.h"
