// Export types that callers look up by name although this engine does not export them: the pass-through command and the preparation status.
//
// A caller binding these finds no such export in this engine and answers for
// them itself; the types fix what a library that has them is called with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

#pragma pack(push, 1)
// One command block sent as it stands, with its sense and parameter lengths.
struct PassThroughCommand {
  std::uint8_t CDBLen;
  std::uint8_t CDBByte[12];
  std::uint8_t CDBCmd;
  std::uint16_t SenLen;
  std::uint32_t ParamLen;
  char cBuffer[64];
};
#pragma pack(pop)
static_assert(sizeof(PassThroughCommand) == 84);

using PassThroughCmdFn = int(PW5150_CALL*)(PassThroughCommand* command);
// *status: 1 once the scanner's first-time preparation is done.
using GetPrepareStatusFn = int(PW5150_CALL*)(std::uint8_t* status);

}  // namespace pw5150
