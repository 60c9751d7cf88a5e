// The driver's page status codes and its own ISIS error codes.
#pragma once

#include <cstdint>

namespace pw::isis {

// Results of the page operations.
inline constexpr std::int32_t kPageOk = -700;
inline constexpr std::int32_t kPageNoPaper = -701;
inline constexpr std::int32_t kPageNoMemory = -702;
inline constexpr std::int32_t kPageFeederUnreadable = -706;
inline constexpr std::int32_t kPageRefused = -707;
inline constexpr std::int32_t kPageAreaTooSmall = -710;
inline constexpr std::int32_t kPageNoStripLines = -711;
inline constexpr std::int32_t kPageReadFailed = -716;

// ISIS codes of the driver's own failures.
inline constexpr std::int32_t kIsisNoPaper = -4401;
inline constexpr std::int32_t kIsisNotReady = -4405;
inline constexpr std::int32_t kIsisEngineNotLoadable = -4428;
inline constexpr std::int32_t kIsisAbilityUnreadable = -4431;
inline constexpr std::int32_t kIsisNoMemory = -4500;
inline constexpr std::int32_t kIsisNoData = -4522;
inline constexpr std::int32_t kIsisStackAfterJob = -4526;
// The settings dialog of message 291 could not be shown (no display).
inline constexpr std::int32_t kIsisNoDialog = -4903;

}  // namespace pw::isis
