// The kept MICR enable byte.
#include "tagged_data/micr_enable.h"

#include <atomic>

namespace pw::engine::tagged_data {

namespace {
// Set by the caller's thread, read by the I/O thread.
std::atomic<std::uint8_t> g_micr_enable{0};
}  // namespace

std::uint8_t MicrEnable() { return g_micr_enable.load(); }
void SetMicrEnable(std::uint8_t value) { g_micr_enable.store(value); }

}  // namespace pw::engine::tagged_data
