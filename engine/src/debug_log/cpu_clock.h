// Measures the time-stamp counter's rate, which turns counter readings into milliseconds.
#pragma once

namespace pw::engine {

// The counter's rate in MHz: the mean of nine 50 ms measurements on the first
// processor (about 450 ms in all).
double MeasureCpuClockMhz();

}  // namespace pw::engine
