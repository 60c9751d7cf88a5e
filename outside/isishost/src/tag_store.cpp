// The ISIS host's tag store.
#include "isishost/tag_store.h"

#include <algorithm>
#include <cstring>

namespace pw::isis {
namespace {

// Messages pack a tag or id in the low 16 bits and a second value, such as a size, an index or a
// kind, in the high 16 bits.
std::uint16_t Low(std::uint32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
std::uint16_t High(std::uint32_t value) { return static_cast<std::uint16_t>(value >> 16); }

// A driver's text, read no further than a bound.
std::string TextAt(std::intptr_t lparam) {
  // strnlen stops at 4096 characters, so text without a terminator is cut there.
  const char* text = reinterpret_cast<const char*>(lparam);
  return text == nullptr ? std::string() : std::string(text, strnlen(text, 4096));
}

// A rational with a zero denominator counts as 0.0.
double AsDouble(const TagValue& v) {
  if (v.kind == TagValue::Kind::Rational) {
    return v.rational.denominator == 0 ? 0.0 : static_cast<double>(v.rational.numerator) / v.rational.denominator;
  }
  return static_cast<double>(v.number);
}

// Text is compared as text. Numbers and rationals are compared by value, so the rational {600, 2}
// equals the number 300.
bool Same(const TagValue& a, const TagValue& b) {
  if (a.kind == TagValue::Kind::Text || b.kind == TagValue::Kind::Text) return a.text == b.text;
  return AsDouble(a) == AsDouble(b);
}

// A one-value constraint without entry 0 accepts anything. A range missing a bound is open on that
// side. A list needs a matching entry, so an empty list accepts nothing. An unknown kind accepts
// everything.
bool Satisfies(const Constraint& c, const TagValue& value) {
  switch (c.kind) {
    case kConstraintOneValue: {
      const auto it = c.values.find(0);
      return it == c.values.end() || Same(it->second, value);
    }
    case kConstraintRange: {
      const auto low = c.values.find(kRangeMin);
      const auto high = c.values.find(kRangeMax);
      const double v = AsDouble(value);
      return (low == c.values.end() || v >= AsDouble(low->second)) &&
             (high == c.values.end() || v <= AsDouble(high->second));
    }
    case kConstraintList:
      return std::any_of(c.values.begin(), c.values.end(), [&](const auto& e) { return Same(e.second, value); });
    default:
      return true;
  }
}

// A rational is described by its numerator alone.
std::string Describe(const TagValue& v) {
  if (v.kind == TagValue::Kind::Text) return v.text;
  if (v.kind == TagValue::Kind::Rational) return std::to_string(v.rational.numerator);
  return std::to_string(v.number);
}

}  // namespace

const TagRecord* TagStore::Find(std::uint16_t tag) const {
  const auto it = tags_.find(tag);
  return it == tags_.end() ? nullptr : &it->second;
}

const Constraint* TagStore::FindConstraint(std::uint32_t id) const {
  const auto it = constraints_.find(id);
  return it == constraints_.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> TagStore::Number(std::uint16_t tag) const {
  const TagRecord* t = Find(tag);
  if (t == nullptr || t->value.kind != TagValue::Kind::Number) return std::nullopt;
  return t->value.number;
}

std::optional<std::string> TagStore::Text(std::uint16_t tag) const {
  const TagRecord* t = Find(tag);
  if (t == nullptr || t->value.kind != TagValue::Kind::Text) return std::nullopt;
  return t->value.text;
}

std::optional<Rational> TagStore::RationalOf(std::uint16_t tag) const {
  const TagRecord* t = Find(tag);
  if (t == nullptr || t->value.kind != TagValue::Kind::Rational) return std::nullopt;
  return t->value.rational;
}

// Holds when the constraint exists, its tag has a value that satisfies it, and every condition
// linked to it also holds. Past depth 8 a chain is treated as not holding, which also ends a loop
// of links.
bool TagStore::ConditionHolds(std::uint32_t id, int depth) const {
  if (depth > 8) return false;  // a loop of links never holds
  const Constraint* condition = FindConstraint(id);
  if (condition == nullptr) return false;
  const TagRecord* tag = Find(condition->tag);
  if (tag == nullptr || tag->value.kind == TagValue::Kind::None || !Satisfies(*condition, tag->value)) return false;
  // A condition that is itself linked holds only while its own condition does.
  for (const auto& [source, target] : links_) {
    if (target == id && !ConditionHolds(source, depth + 1)) return false;
  }
  return true;
}

// Constraints that are themselves conditions, meaning link sources, never restrict their own tag.
// A link target counts only while at least one of its conditions holds.
std::vector<const Constraint*> TagStore::Applying(std::uint16_t tag) const {
  std::vector<const Constraint*> linked, plain;
  const TagRecord* record = Find(tag);
  if (record == nullptr) return {};
  for (std::uint32_t id : record->constraints) {
    const Constraint* c = FindConstraint(id);
    if (c == nullptr) continue;
    const bool is_condition = links_.count(id) != 0;
    if (is_condition) continue;
    bool is_target = false, holds = false;
    for (const auto& [source, target] : links_) {
      if (target != id) continue;
      is_target = true;
      holds = holds || ConditionHolds(source, 0);
    }
    if (!is_target) plain.push_back(c);
    else if (holds) linked.push_back(c);
  }
  // Held linked constraints replace the unlinked ones entirely. In the tests, 258 normally takes
  // {1, 8}, but while 277 is 3 only the linked {8} applies.
  return linked.empty() ? plain : linked;
}

// A tag with no applying constraint accepts any value.
bool TagStore::Allows(std::uint16_t tag, const TagValue& value) const {
  const auto applying = Applying(tag);
  return std::all_of(applying.begin(), applying.end(), [&](const Constraint* c) { return Satisfies(*c, value); });
}

// Entries come from the first applying list, in entry-index order. When nothing applies, the tag's
// first list that is not a condition is used instead.
std::vector<std::string> TagStore::ListOf(std::uint16_t tag) const {
  std::vector<std::string> entries;
  const TagRecord* record = Find(tag);
  if (record == nullptr) return entries;
  auto applying = Applying(tag);
  // A list a condition does not restrict (the labels and device lists) counts too.
  for (std::uint32_t id : record->constraints) {
    const Constraint* c = FindConstraint(id);
    if (c != nullptr && c->kind == kConstraintList && links_.count(id) == 0 &&
        std::find(applying.begin(), applying.end(), c) == applying.end() && applying.empty()) {
      applying.push_back(c);
    }
  }
  for (const Constraint* c : applying) {
    if (c->kind != kConstraintList) continue;
    for (const auto& [index, value] : c->values) entries.push_back(Describe(value));
    break;
  }
  return entries;
}

// Uses the first applying range only. A missing min, max or step reads as 0, and a rational entry
// gives its numerator.
std::optional<std::array<std::int64_t, 3>> TagStore::RangeOf(std::uint16_t tag) const {
  for (const Constraint* c : Applying(tag)) {
    if (c->kind != kConstraintRange) continue;
    std::array<std::int64_t, 3> range{};
    const std::uint16_t keys[3] = {kRangeMin, kRangeMax, kRangeStep};
    for (int i = 0; i < 3; ++i) {
      const auto it = c->values.find(keys[i]);
      range[i] = it == c->values.end() ? 0
                 : it->second.kind == TagValue::Kind::Rational ? it->second.rational.numerator
                                                               : it->second.number;
    }
    return range;
  }
  return std::nullopt;
}

// Refuses an unregistered tag or a value the applying constraints reject. The first accepted value
// becomes the one Reset returns to.
std::int32_t TagStore::Set(std::uint16_t tag, TagValue value) {
  const auto it = tags_.find(tag);
  if (it == tags_.end() || !Allows(tag, value)) return -1;
  if (it->second.initial.kind == TagValue::Kind::None) it->second.initial = value;
  it->second.value = std::move(value);
  return 0;
}

// Tag 0 resets every tag. A tag that was never set goes back to the None value.
void TagStore::Reset(std::uint16_t tag) {
  if (tag == 0) {
    for (auto& [number, record] : tags_) record.value = record.initial;
    return;
  }
  if (const auto it = tags_.find(tag); it != tags_.end()) it->second.value = it->second.initial;
}

// Answers 0 on success and -1 on any refusal. Getters write through lparam, so a null lparam is
// refused.
std::int32_t TagStore::Handle(std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
  const std::uint16_t tag = Low(wparam);
  switch (message) {
    case kMsgRegisterTag: {
      // lparam packs the type in its high half and the tag in its low half. Registering a tag
      // again changes only its type and keeps its value and constraints.
      TagRecord& record = tags_[Low(static_cast<std::uint32_t>(lparam))];
      record.type = High(static_cast<std::uint32_t>(lparam));
      return 0;
    }
    case kMsgGetNumber: {
      const auto value = Number(tag);
      if (!value || lparam == 0) return -1;
      *reinterpret_cast<std::int32_t*>(lparam) = static_cast<std::int32_t>(*value);
      return 0;
    }
    case kMsgGetRational: {
      const auto value = RationalOf(tag);
      if (!value || lparam == 0) return -1;
      *reinterpret_cast<Rational*>(lparam) = *value;
      return 0;
    }
    case kMsgGetText: {
      // The high half is the buffer size, terminator included: a size of 7 returns at most 6
      // characters.
      const std::uint32_t size = High(wparam);
      const auto value = Text(tag);
      if (!value || lparam == 0 || size == 0) return -1;
      const std::size_t count = std::min<std::size_t>(value->size(), size - 1);
      std::memcpy(reinterpret_cast<char*>(lparam), value->data(), count);
      reinterpret_cast<char*>(lparam)[count] = '\0';
      return 0;
    }
    case kMsgSetText: {
      TagValue v;
      v.kind = TagValue::Kind::Text;
      v.text = TextAt(lparam);
      return Set(tag, std::move(v));
    }
    case kMsgSetNumber: {
      TagValue v;
      v.kind = TagValue::Kind::Number;
      // lparam is stored unchanged, so pointer-sized values such as the cancel poll's address fit.
      v.number = lparam;
      return Set(tag, v);
    }
    case kMsgSetRational: {
      if (lparam == 0) return -1;
      TagValue v;
      v.kind = TagValue::Kind::Rational;
      v.rational = *reinterpret_cast<const Rational*>(lparam);
      return Set(tag, v);
    }
    case kMsgReset:
      Reset(tag);
      return 0;
    case kMsgQueryKind: {
      const TagRecord* record = Find(tag);
      if (record == nullptr || record->constraints.empty() || lparam == 0) return -1;
      const Constraint* c = FindConstraint(record->constraints.front());
      *reinterpret_cast<std::uint16_t*>(lparam) = c == nullptr ? 0 : c->kind;
      return 0;
    }
    // These messages are accepted and ignored.
    case 833:
    case 835:
    case 836:
    case kMsgZoneQuery:
      return 0;
    case kMsgDependentCount:
      if (tags_.count(tag) == 0) return -1;
      // Sets the dependent list to the count in the high half, all zero, replacing any earlier
      // list.
      tags_[tag].dependents.assign(High(wparam), 0);
      return 0;
    case kMsgDependent: {
      const auto it = tags_.find(tag);
      if (it == tags_.end() || High(wparam) >= it->second.dependents.size()) return -1;
      it->second.dependents[High(wparam)] = static_cast<std::uint16_t>(lparam);
      return 0;
    }
    // The kind comes from wparam's high half, the entry count from lparam's high half and the type
    // from its low half. The constraint waits in pending_ until attached, and a second begin
    // replaces it.
    case kMsgBeginConstraint: {
      Constraint c;
      c.kind = High(wparam);
      c.entries = High(static_cast<std::uint32_t>(lparam));
      c.type = Low(static_cast<std::uint32_t>(lparam));
      pending_ = c;
      return 0;
    }
    case kMsgAttachConstraint: {
      // The id is only the low 16 bits of wparam; the high half names the tag.
      const std::uint32_t id = Low(wparam);
      const std::uint16_t target = High(wparam);
      // A list may be given to a tag the driver never registered (its labels and devices).
      if (!pending_) return -1;
      // A constraint id given again (a second driver start) replaces the old one.
      if (const auto old = constraints_.find(id); old != constraints_.end()) {
        // The old constraint leaves its tag's list, and every link that names it as condition or
        // target is dropped.
        auto& list = tags_[old->second.tag].constraints;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        for (auto it = links_.begin(); it != links_.end();) {
          it = it->first == id || it->second == id ? links_.erase(it) : std::next(it);
        }
      }
      pending_->tag = target;
      constraints_[id] = *pending_;
      pending_.reset();
      // operator[] creates a record for an unregistered tag, so that tag then accepts values
      // through Set.
      tags_[target].constraints.push_back(id);
      return 0;
    }
    case kMsgSetEntry:
    case kMsgSetRationalEntry:
    case kMsgSetTextEntry: {
      // The high half of wparam is the entry index, such as kRangeMin or a list position; writing
      // the same index again overwrites it.
      const auto it = constraints_.find(Low(wparam));
      if (it == constraints_.end()) return -1;
      TagValue v;
      if (message == kMsgSetEntry) {
        v.kind = TagValue::Kind::Number;
        v.number = lparam;
      } else if (message == kMsgSetRationalEntry) {
        if (lparam == 0) return -1;
        v.kind = TagValue::Kind::Rational;
        v.rational = *reinterpret_cast<const Rational*>(lparam);
      } else {
        v.kind = TagValue::Kind::Text;
        // Text entries are cut to kListEntryMax - 1 characters when stored.
        v.text = TextAt(lparam).substr(0, kListEntryMax - 1);
      }
      it->second.values[High(wparam)] = std::move(v);
      return 0;
    }
    case kMsgLinkConstraint:
      // Both ids must already be attached. wparam is the condition and lparam is the constraint it
      // enables.
      if (constraints_.count(wparam) == 0 || constraints_.count(static_cast<std::uint32_t>(lparam)) == 0) return -1;
      links_.emplace(wparam, static_cast<std::uint32_t>(lparam));
      return 0;
    case kMsgListCount: {
      if (lparam == 0 || tags_.count(tag) == 0) return -1;
      *reinterpret_cast<std::uint32_t*>(lparam) = static_cast<std::uint32_t>(ListOf(tag).size());
      return 0;
    }
    case kMsgListEntry: {
      const auto entries = ListOf(tag);
      const std::uint16_t index = High(wparam);
      // An index at or past the list's size is refused.
      if (lparam == 0 || index >= entries.size()) return -1;
      const std::string& text = entries[index];
      const std::size_t count = std::min<std::size_t>(text.size(), kListEntryMax - 1);
      std::memcpy(reinterpret_cast<char*>(lparam), text.data(), count);
      reinterpret_cast<char*>(lparam)[count] = '\0';
      return 0;
    }
    default:
      return -1;
  }
}

}  // namespace pw::isis
