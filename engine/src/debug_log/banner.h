// The lines that open every debug-log session: date, process, system, memory and processor.
#pragma once

namespace pw::engine {

void WriteBanner(double clock_mhz);

}  // namespace pw::engine
