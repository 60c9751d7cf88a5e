// The host stand-in's tag store: values, constraints as tables, links, lists and buffer bounds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "isishost/messages.h"
#include "isishost/tag_store.h"

namespace pw::isis {
namespace {

using ::testing::ElementsAre;

// Puts high in the upper 16 bits, as Handle's High and Low read them back: Pack(2, 7) is
// 0x00020007.
std::uint32_t Pack(std::uint32_t high, std::uint32_t low) { return (high << 16) | low; }

class TagStoreTest : public ::testing::Test {
 protected:
  std::int32_t Send(std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam = 0) {
    return store_.Handle(message, wparam, lparam);
  }
  // lparam carries the type in its high half and the tag in its low half.
  void Register(std::uint16_t tag, std::uint16_t type) { Send(kMsgRegisterTag, 0, Pack(type, tag)); }
  std::int32_t SetNumber(std::uint16_t tag, std::int32_t value) { return Send(kMsgSetNumber, tag, value); }
  // Begin, attach and fill a constraint of 16-bit entries.
  void Constraint(std::uint16_t tag, std::uint32_t id, std::uint16_t kind,
                  std::initializer_list<std::pair<std::uint16_t, std::int32_t>> entries) {
    // Begin packs the kind into wparam's high half, and the entry count and type into lparam.
    Send(kMsgBeginConstraint, static_cast<std::uint32_t>(kind) << 16, Pack(static_cast<std::uint32_t>(entries.size()), kTypeShort));
    // The id goes in the low half and the tag in the high half. The store ignores the id + 1
    // passed as lparam.
    Send(kMsgAttachConstraint, Pack(tag, id), id + 1);
    // Each pair's first value is the entry index and the second is its number.
    for (auto [entry, value] : entries) Send(kMsgSetEntry, Pack(entry, id), value);
  }
  TagStore store_;
};

// Constraint 4 (277 is 3) is a condition linked to list 5, so list 5 replaces list 3 for 258 only
// while 277 holds 3. The cases are ordered so that 277 becomes 3 midway.
TEST_F(TagStoreTest, ConstraintsDecideWhichValuesATagTakes) {
  Register(277, kTypeShort);
  Register(258, kTypeShort);
  Register(1282, kTypeShort);
  Constraint(277, 1, kConstraintList, {{0, 1}, {1, 3}});
  Constraint(1282, 2, kConstraintRange, {{kRangeMin, 1}, {kRangeMax, 255}, {kRangeStep, 1}});
  Constraint(258, 3, kConstraintList, {{0, 1}, {1, 8}});
  Constraint(277, 4, kConstraintOneValue, {{0, 3}});
  Constraint(258, 5, kConstraintList, {{0, 8}});
  ASSERT_EQ(Send(kMsgLinkConstraint, 4, 5), 0);
  struct Case { std::uint16_t tag; std::int32_t value; std::int32_t answer; };
  // Before 277 is 3, 258 takes either value from list 3; after it, only 8. Tag 1282's range is 1
  // to 255, and tag 9999 was never registered.
  const Case cases[] = {
      {277, 1, 0}, {258, 1, 0}, {258, 8, 0}, {258, 4, -1},  // unconditional list of 258
      {277, 2, -1}, {277, 3, 0},                              // 277's list
      {258, 1, -1}, {258, 8, 0},                              // while 277 is 3 only {8} applies
      {1282, 0, -1}, {1282, 255, 0}, {1282, 256, -1}, {9999, 1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetNumber(c.tag, c.value), c.answer) << c.tag << " := " << c.value;
  }
  // 8 is the last value 258 accepted.
  EXPECT_EQ(store_.Number(258), 8);
}

// List 12 applies to 1281 only while 277 is 1 (condition 10) and 258 is 1 (condition 11).
// Otherwise the unlinked range 13 applies.
TEST_F(TagStoreTest, ChainedLinksApplyOnlyWhileEveryConditionHolds) {
  Register(277, kTypeShort);
  Register(258, kTypeShort);
  Register(1281, kTypeShort);
  // These values are set before any constraint exists, so nothing refuses them.
  SetNumber(277, 1);
  SetNumber(258, 1);
  Constraint(277, 10, kConstraintOneValue, {{0, 1}});
  Constraint(258, 11, kConstraintOneValue, {{0, 1}});
  Constraint(1281, 12, kConstraintList, {{0, 0}});
  Constraint(1281, 13, kConstraintRange, {{kRangeMin, 1}, {kRangeMax, 255}, {kRangeStep, 1}});
  Send(kMsgLinkConstraint, 10, 11);
  Send(kMsgLinkConstraint, 11, 12);
  EXPECT_EQ(SetNumber(1281, 128), -1);  // line art: only {0}
  EXPECT_EQ(SetNumber(1281, 0), 0);
  // Constraint 11 is a condition, so it never restricts 258 itself, and 8 is accepted. This breaks
  // the chain.
  SetNumber(258, 8);
  EXPECT_EQ(SetNumber(1281, 0), -1);  // grey: the range
  EXPECT_EQ(SetNumber(1281, 128), 0);
}

TEST_F(TagStoreTest, TextsAndListEntriesStayWithinTheirBuffers) {
  Register(1294, kTypeText);
  Send(kMsgBeginConstraint, kConstraintList << 16, Pack(2, kTypeText));
  Send(kMsgAttachConstraint, Pack(1294, 7), 8);
  // Longer than kListEntryMax - 1, so the stored entry is cut.
  const std::string long_name(200, 'x');
  Send(kMsgSetTextEntry, Pack(0, 7), reinterpret_cast<std::intptr_t>("Letter - 8.5 x 11 in"));
  Send(kMsgSetTextEntry, Pack(1, 7), reinterpret_cast<std::intptr_t>(long_name.c_str()));
  EXPECT_EQ(Send(kMsgSetText, 1294, reinterpret_cast<std::intptr_t>("A4")), -1);  // not in the list
  EXPECT_EQ(Send(kMsgSetText, 1294, reinterpret_cast<std::intptr_t>("Letter - 8.5 x 11 in")), 0);
  std::uint32_t count = 0;
  ASSERT_EQ(Send(kMsgListCount, 1294, reinterpret_cast<std::intptr_t>(&count)), 0);
  EXPECT_EQ(count, 2u);
  // The '#' filling past the buffer's size shows whether anything was written beyond the
  // terminator.
  char entry[kListEntryMax + 8];
  std::memset(entry, '#', sizeof entry);
  ASSERT_EQ(Send(kMsgListEntry, Pack(1, 1294), reinterpret_cast<std::intptr_t>(entry)), 0);
  // Checks that the 200-character entry comes back cut to kListEntryMax - 1 characters.
  EXPECT_EQ(std::strlen(entry), kListEntryMax - 1);
  EXPECT_EQ(entry[kListEntryMax], '#');
  EXPECT_EQ(Send(kMsgListEntry, Pack(2, 1294), reinterpret_cast<std::intptr_t>(entry)), -1);
  char small[7];
  // A 7-byte buffer receives 6 characters and a terminator.
  ASSERT_EQ(Send(kMsgGetText, Pack(sizeof small, 1294), reinterpret_cast<std::intptr_t>(small)), 0);
  EXPECT_STREQ(small, "Letter");
}

// Each tag's first accepted value is its reset value: 0 for 1507 and 2 for 1410.
TEST_F(TagStoreTest, ResetReturnsToTheFirstValueAndAGivenIdReplacesItsConstraint) {
  Register(1507, kTypeShort);
  Register(1410, kTypeShort);
  SetNumber(1507, 0);
  SetNumber(1507, 1);
  SetNumber(1410, 2);
  SetNumber(1410, 3);
  Send(kMsgReset, 1507);
  EXPECT_EQ(store_.Number(1507), 0);
  EXPECT_EQ(store_.Number(1410), 3);
  Send(kMsgReset, 0);
  EXPECT_EQ(store_.Number(1410), 2);
  Constraint(1410, 4, kConstraintList, {{0, 0}, {1, 1}});
  // Attaching id 4 again replaces the constraint with the new one, so only entry 2 is left.
  Constraint(1410, 4, kConstraintList, {{0, 2}});  // a second driver start
  EXPECT_THAT(store_.ListOf(1410), ElementsAre("2"));
  std::uint16_t kind = 0;
  // Reports the kind of the tag's first attached constraint.
  ASSERT_EQ(Send(kMsgQueryKind, 1410, reinterpret_cast<std::intptr_t>(&kind)), 0);
  EXPECT_EQ(kind, kConstraintList);
}

}  // namespace
}  // namespace pw::isis
