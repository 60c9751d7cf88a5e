// Recording a transport failure in the status pair.
#include "device_functions/device_function.h"

#include "transport/io_object.h"

namespace pw::engine::device_functions {

bool RecordTransportFailure(const IoObject& io) {
  SetErrorStatus(io.error());
  return false;
}

}  // namespace pw::engine::device_functions
