// TagStore: the ISIS host's tags, their values and the constraints, links and dependents drivers declare.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "isishost/messages.h"

namespace pw::isis {

struct TagValue {
  enum class Kind { None, Number, Rational, Text } kind = Kind::None;
  std::int64_t number = 0;
  Rational rational{0, 1};
  std::string text;
};

struct Constraint {
  std::uint16_t kind = 0;  // kConstraintOneValue, kConstraintRange, kConstraintList
  std::uint16_t type = 0;
  std::uint16_t entries = 0;
  std::uint16_t tag = 0;
  std::map<std::uint16_t, TagValue> values;  // list entries by index; range entries at kRangeMin..kRangeStep
};

struct TagRecord {
  std::uint16_t type = 0;
  TagValue value;
  TagValue initial;  // the first value set: what a reset returns to
  std::vector<std::uint16_t> dependents;
  std::vector<std::uint32_t> constraints;  // in the order they were attached
};

class TagStore {
 public:
  // Answers one of the tag, constraint and list messages (768-1059); -1 for a
  // message it does not know or a request it refuses (no such tag, a value the
  // tag's constraints do not allow, a list entry out of range).
  std::int32_t Handle(std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam);

  // What a test or the host looks at.
  const TagRecord* Find(std::uint16_t tag) const;
  const Constraint* FindConstraint(std::uint32_t id) const;
  std::optional<std::int64_t> Number(std::uint16_t tag) const;
  std::optional<std::string> Text(std::uint16_t tag) const;
  std::optional<Rational> RationalOf(std::uint16_t tag) const;
  // The entries of the tag's list that applies now (texts or numbers as text).
  std::vector<std::string> ListOf(std::uint16_t tag) const;
  // The range that applies now: {min, max, step} as numbers (rationals as numerators).
  std::optional<std::array<std::int64_t, 3>> RangeOf(std::uint16_t tag) const;
  bool Allows(std::uint16_t tag, const TagValue& value) const;
  const std::multimap<std::uint32_t, std::uint32_t>& links() const { return links_; }

 private:
  std::int32_t Set(std::uint16_t tag, TagValue value);
  void Reset(std::uint16_t tag);
  // The constraints of the tag that restrict it now: the linked ones whose
  // condition holds, else the unconditional ones.
  std::vector<const Constraint*> Applying(std::uint16_t tag) const;
  bool ConditionHolds(std::uint32_t id, int depth) const;

  std::map<std::uint16_t, TagRecord> tags_;
  std::map<std::uint32_t, Constraint> constraints_;
  std::optional<Constraint> pending_;
  std::multimap<std::uint32_t, std::uint32_t> links_;  // one-value id -> constraint that applies while it holds
};

}  // namespace pw::isis
