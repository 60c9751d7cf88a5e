// Which program copy the keys and files of a coclass/AppID pair belong to, so that no copy writes over or removes another's.
#pragma once

#include <string>

#include "program_copy.h"
#include "registrar.h"

namespace pw::hal::service {

// The pieces of a registration that every copy of the same digit would share.
enum class SharedPiece {
  ClassKeys,  // CLSID\{clsid} and the two ProgIDs
  AppIdKey,   // AppID\{appid}
  BusFiles,   // the bus name's activation file and policy
};

// Whether `piece` is `copy`'s to write or remove: absent, naming no copy, or
// naming this copy (by its base name).
bool IsOwnPiece(const ProgramCopy& copy, Scope scope, SharedPiece piece);

// Another copy that holds `copy`'s pair in `scope`: its base name, with the
// path of its program when a piece names one; empty when the pair is free,
// the copy's own, or held only by a copy whose program no longer exists
// (deleted without being unregistered).
std::u16string OtherHolder(const ProgramCopy& copy, Scope scope);

}  // namespace pw::hal::service
