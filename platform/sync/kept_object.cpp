// The set-up's make of the objects every account shares.
#include "platform/sync/kept_object.h"

#include "object_file.h"
#include "platform/sync/last_error.h"
#include "platform/win_error.h"
#include "sync_object.h"

namespace pw::platform::sync {

namespace {

// Works on a copy of the caller's options and forces the kept flag on, so the record that is made
// or remade carries kFlagKept. Options that RequestFor rejects fail with ERROR_INVALID_PARAMETER
// before any folder is opened.
template <typename Options>
bool MakeKept(std::string_view name, Options options, std::string& remade) {
  options.kept = true;
  const std::optional<NamedObjectRequest> request = RequestFor(options);
  if (!request) {
    SetLastError(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  std::uint32_t error = 0;
  // The handle that is returned only tells whether an object was made. It is released at once, and
  // `remade` names what was replaced, if anything.
  const bool made = MakeKeptObject(name, *request, error, remade) != nullptr;
  // The object layer may report ERROR_ALREADY_EXISTS for an object that was opened or rebuilt.
  // Success is therefore always recorded as ERROR_SUCCESS here.
  SetLastError(made ? win::ERROR_SUCCESS : error);
  return made;
}

}  // namespace

bool MakeKeptObject(std::string_view name, const EventOptions& options, std::string& remade) {
  return MakeKept(name, options, remade);
}

bool MakeKeptObject(std::string_view name, const SemaphoreOptions& options, std::string& remade) {
  return MakeKept(name, options, remade);
}

}  // namespace pw::platform::sync
