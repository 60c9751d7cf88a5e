// The process-wide table of open sessions by number, which the source's callback looks sessions up in.
#pragma once

#include <cstdint>
#include <functional>

namespace pw::qppw5150 {

class TwainSession;

// The table owns nothing. Its lock is held only to look a session up (and, for
// the callback, to record its message): calls into a source never run under it,
// so a source that joins its own worker while closing cannot deadlock with a
// callback from that worker.
namespace session_table {

void Insert(std::int32_t number, TwainSession* session);
void Remove(std::int32_t number);
// The session under `number`, or null; for the owning thread, which alone removes it.
TwainSession* Find(std::int32_t number);
bool Contains(std::int32_t number);
// From 1, the first number not in the table; 0 when every number is taken.
std::int32_t FirstFreeNumber();
// Runs `touch` on the session under the lock; false when there is none.
bool WithSession(std::int32_t number, const std::function<void(TwainSession&)>& touch);

}  // namespace session_table
}  // namespace pw::qppw5150
