// The process-wide table of open sessions by number.
#include "session_table.h"

#include <map>
#include <mutex>

namespace pw::qppw5150::session_table {

namespace {

// The map is ordered by number, which lets FirstFreeNumber stop at the first gap.
struct Table {
  std::mutex mutex;
  std::map<std::int32_t, TwainSession*> sessions;
};

Table& TheTable() {
  // Constructed on first use, so the table exists before any session registers itself.
  static Table table;
  return table;
}

}  // namespace

void Insert(std::int32_t number, TwainSession* session) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  // An existing entry under the same number is overwritten.
  t.sessions[number] = session;
}

void Remove(std::int32_t number) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  t.sessions.erase(number);
}

TwainSession* Find(std::int32_t number) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  const auto found = t.sessions.find(number);
  // The pointer is returned after the lock is released, so only the owner, which alone removes the
  // session, may keep using it.
  return found == t.sessions.end() ? nullptr : found->second;
}

bool Contains(std::int32_t number) { return Find(number) != nullptr; }

// Walks the numbers in ascending order. Example: with {1, 2, 4} taken, 1 and 2 match and the walk
// stops at 4, returning 3. Numbers below 1 are skipped.
std::int32_t FirstFreeNumber() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  std::int32_t number = 1;
  for (const auto& [taken, session] : t.sessions) {
    if (taken < number) continue;
    if (taken != number) break;
    // When every number up to 0x7FFFFFFF is taken, 0 reports that none is free.
    if (number == 0x7FFFFFFF) return 0;
    ++number;
  }
  return number;
}

bool WithSession(std::int32_t number, const std::function<void(TwainSession&)>& touch) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  const auto found = t.sessions.find(number);
  // A null pointer under the number counts as no session.
  if (found == t.sessions.end() || found->second == nullptr) return false;
  // touch runs while the lock is held, so it must not call back into the table.
  touch(*found->second);
  return true;
}

}  // namespace pw::qppw5150::session_table
