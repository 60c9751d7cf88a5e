// The driver's error map.
#include "state/error_map.h"

#include "engine/engine_calls.h"
#include "isishost/host_record.h"
#include "state/driver_state.h"

namespace pw::isis {

// Each row lists the engine numbers and page status codes that share one ISIS code.
std::int32_t IsisCodeOf(std::int32_t number) {
  struct Row { std::int32_t code; std::initializer_list<std::int32_t> numbers; };
  static const Row kRows[] = {
      {-4432, {1, 3, 2004}},           {-4426, {103, 2013, 3205, 3206, 3207}},
      {-4429, {104, 2014}},            {-4401, {105, 2015}},
      {-4430, {108, 2007}},            {-4560, {124, 125, 2018}},
      {-4500, {127, 2006}},            {-4553, {128, 130}},
      {-4410, {131, 2003}},            {-4400, {132, 2008}},
      {-4902, {151}},                  {-4546, {158}},
      {-4526, {159, 2010}},            {-4901, {164, 2009}},
      {-4619, {187, 3101}},            {-4437, {2000, 2001, 2002}},
      {-4501, {2005, -710}}};
  // This is a linear search in table order, and no number appears in two rows. For example, 2013
  // finds row -4426, and -710 finds row -4501.
  for (const Row& row : kRows) {
    for (std::int32_t n : row.numbers) {
      if (n == number) return row.code;
    }
  }
  // Any number not listed, including 0, maps to -4405.
  return -4405;
}

std::int32_t MapEngineError(std::int32_t n) {
  // Zero means the caller has no number, so the engine's own error status is fetched. If that is
  // also 0, the result is -4405.
  if (n == 0) {
    std::uint32_t error = 0;
    eng::GetScannerStatusEx(&error);
    n = static_cast<std::int32_t>(error);
  }
  // Every mapped error resets the page counter to 0, whichever code results.
  State().Settings.PageCounter = 0;
  return IsisCodeOf(n);
}

std::int32_t HostError(std::int32_t code) {
  const HostRecord* host = State().Host;
  // With no host attached, the source id is 0.
  return ErrorResult(code, host != nullptr ? host->source_id : 0);
}

}  // namespace pw::isis
