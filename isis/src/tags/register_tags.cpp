// Tag registration at driver start.
#include "tags/register_tags.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "host/host_calls.h"
#include "isishost/messages.h"
#include "settings/ini_files.h"
#include "state/driver_state.h"
#include "state/scan_sources.h"
#include "support/util/c_locale.h"
#include "tags/zone_filter.h"

namespace pw::isis {
namespace {

// Constraint ids handed out in order.
class Ids {
 public:
  // Numbering starts at first_id. Each constraint method below takes the current id and advances
  // the counter by one, so the ids stay consecutive in call order and next() gives the first id
  // not yet used.
  explicit Ids(std::uint32_t first) : next_(first) {}
  std::uint32_t next() const { return next_; }

  // Takes the current id, advances the counter, opens the constraint, and attaches it to the tag
  // together with the id that follows. For example, with next_ at 40 the constraint gets 40,
  // AttachConstraint receives 40 and 41, and next_ is left at 41.
  std::uint32_t Begin(std::uint16_t tag, std::uint16_t kind, std::uint16_t entries, std::uint16_t type) {
    const std::uint32_t id = next_++;
    BeginConstraint(kind, entries, type);
    AttachConstraint(tag, id, next_);
    return id;
  }
  // The entry count is the list's size, cast to 16 bits. Entries are filled in list order from 0,
  // so {1, 3} sets entry 0 to 1 and entry 1 to 3.
  std::uint32_t List(std::uint16_t tag, std::initializer_list<std::int32_t> values) {
    const std::uint32_t id = Begin(tag, kConstraintList, static_cast<std::uint16_t>(values.size()), kTypeShort);
    std::uint16_t entry = 0;
    for (std::int32_t v : values) SetEntry(id, entry++, v);
    return id;
  }
  // A single-entry constraint whose id is returned so it can be paired with another one in
  // LinkConstraints below.
  std::uint32_t OneValue(std::uint16_t tag, std::int32_t value) {
    const std::uint32_t id = Begin(tag, kConstraintOneValue, 1, kTypeShort);
    SetEntry(id, 0, value);
    return id;
  }
  // The three entries are addressed by the kRange indices rather than by position.
  std::uint32_t Range(std::uint16_t tag, std::int32_t low, std::int32_t high, std::int32_t step) {
    const std::uint32_t id = Begin(tag, kConstraintRange, 3, kTypeShort);
    SetEntry(id, kRangeMin, low);
    SetEntry(id, kRangeMax, high);
    SetEntry(id, kRangeStep, step);
    return id;
  }
  // An empty vector still opens a constraint with zero entries and uses up an id.
  std::uint32_t TextList(std::uint16_t tag, const std::vector<std::string>& texts) {
    const std::uint32_t id = Begin(tag, kConstraintList, static_cast<std::uint16_t>(texts.size()), kTypeText);
    std::uint16_t entry = 0;
    for (const std::string& t : texts) SetTextEntry(id, entry++, t);
    return id;
  }

 private:
  // The id the next Begin hands out; it only grows.
  std::uint32_t next_;
};

// Each of these three helpers registers the tag with its type and then sets its default value.
void Short(std::uint16_t tag, std::int32_t value) {
  RegisterTag(tag, kTypeShort);
  SetNumber(tag, value);
}
void Long(std::uint16_t tag, std::int32_t value) {
  RegisterTag(tag, kTypeLong);
  SetNumber(tag, value);
}
void Text(std::uint16_t tag, const std::string& value) {
  RegisterTag(tag, kTypeText);
  SetText(tag, value);
}

// Drops the last two characters ("Diffusion 1" offered as "Diffusion").
std::string DropTwo(std::string name) {
  // Names shorter than two characters become empty rather than underflowing the size.
  name.resize(name.size() >= 2 ? name.size() - 2 : 0);
  return name;
}

}  // namespace

// The advui key is string 2100 + i, with HALFTONEi as the fallback; for example, i = 2 reads
// string 2102 or falls back to HALFTONE2. Only name 1 can be shortened.
std::string HalftoneName(std::uint32_t i, std::uint32_t halftone_count) {
  const std::string key = FetchStringOr(2100 + i, support::FormatStringC("HALFTONE%u", i).c_str());
  std::string name = AdvUiString(key, "Halftone", 50);
  return i == 1 && halftone_count <= 1 ? DropTwo(std::move(name)) : name;
}

// Diffusion numbering starts at 1, so j = 1 reads string 2110 or falls back to DIFFUSION1. Every
// diffusion name is shortened when the model has at most one.
std::string DiffusionName(std::uint32_t j, std::uint32_t diffusion_count) {
  const std::string key = FetchStringOr(2110 + j - 1, support::FormatStringC("DIFFUSION%u", j).c_str());
  std::string name = AdvUiString(key, "Diffusion", 50);
  return diffusion_count <= 1 ? DropTwo(std::move(name)) : name;
}

// When CvInterface is nonzero, colour, flatbed, optical resolution and the maximum sizes are taken
// from CvAbility instead of Ability. The colour test uses a different bit in each record.
std::uint32_t RegisterTags(HostRecord* host, std::uint32_t first_id) {
  DriverState& state = State();
  const pw5150::ScannerAbilityEx& a = state.Ability;
  const bool cv = state.Engine.CvInterface != 0;
  const bool colour = cv ? (state.CvAbility.ImageType & 0x80) != 0 : (a.ImageType & 0x20) != 0;
  const ScanSources sources = SourcesOf(a.ScanMethod);
  const bool duplex = sources.Duplex;
  const bool transparency = (a.ScannerCapability & 0x01) != 0;
  // String 129 is the section read for the default resolution, and it is also registered below as
  // tag 1290.
  const std::string section = FetchStringOr(129);
  // Every constraint id below comes from this counter in call order, so moving a registration
  // renumbers every later constraint, including the zone tags' constraints.
  Ids c(first_id);

  // 1-2: image kind.
  Short(277, 1);
  Short(258, 1);
  DeclareDependents(277, {284, 258, 1410, 1280, 1281});
  DeclareDependents(258, {1281, 1280});
  // A colour model offers 1 or 3 for tag 277 and links the value 3 to a list holding only 8 for
  // tag 258. Otherwise 277 allows only 1. Tag 258's own list {1, 8} is registered in both cases.
  if (colour) {
    c.List(277, {1, 3});
    LinkConstraints(c.OneValue(277, 3), c.List(258, {8}));
  } else {
    c.List(277, {1});
  }
  c.List(258, {1, 8});

  // 3: the flatbed's maximum page length.
  const bool flatbed = cv ? (state.CvAbility.ScanMethod & 0x80) != 0 : sources.Flatbed;
  // Tag 1291 exists only when a flatbed is present.
  if (flatbed) Long(1291, cv ? state.CvAbility.FlatbedMaxLength : a.FlatbedMaxLength);

  // 4: resolution.
  const auto resolution =
      static_cast<std::int32_t>(IniInt(WindowsSetscanIni(), section, "Default Resolution", 300));
  RegisterTag(282, kTypeRational);
  SetRational(282, {resolution, 1});
  {
    // Only the x resolution gets a range, from 100 up to the optical resolution in steps of 1.
    // Both resolution tags start at setscan.ini's Default Resolution, which is 300 when the key is
    // absent.
    const std::uint32_t id = c.Begin(282, kConstraintRange, 3, kTypeRational);
    SetRationalEntry(id, kRangeMin, {100, 1});
    SetRationalEntry(id, kRangeMax, {cv ? state.CvAbility.OpticalRes : a.OpticalRes, 1});
    SetRationalEntry(id, kRangeStep, {1, 1});
  }
  RegisterTag(283, kTypeRational);
  SetRational(283, {resolution, 1});

  // 5: brightness.
  Short(1282, 128);
  c.Range(1282, 1, 255, 1);

  // 6: halftone names.
  const std::string none = AdvUiString("HALFTONE0", "None", 144);
  Text(1280, none);
  // The halftone tag defaults to the None name. One-value constraints for 277 = 3 and for 258 = 8
  // are each linked to a list holding only that name.
  LinkConstraints(c.OneValue(277, 3), c.TextList(1280, {none}));
  LinkConstraints(c.OneValue(258, 8), c.TextList(1280, {none}));
  {
    std::vector<std::string> names;
    // i runs from 0 to HalftoneNum inclusive, so the HALFTONE0 entry comes first, followed by the
    // diffusion names from 1. For example, 2 halftones and 1 diffusion give 4 names, and diffusion
    // 1 sits at index 3, as HalftoneIndexOf counts.
    for (std::uint32_t i = 0; i <= a.HalftoneNum; ++i) names.push_back(HalftoneName(i, a.HalftoneNum));
    for (std::uint32_t j = 1; j <= a.ErrorDiffusionNum; ++j) names.push_back(DiffusionName(j, a.ErrorDiffusionNum));
    c.TextList(1280, names);
  }

  // 7: contrast.
  Short(1281, 128);
  {
    const std::uint32_t samples_one = c.OneValue(277, 1);
    const std::uint32_t bits_one = c.OneValue(258, 1);
    // The chain is: 277 = 1 is linked to 258 = 1, which in turn is linked to a contrast list
    // holding only 0. The separate range then has its entry 0 set to 128.
    LinkConstraints(samples_one, bits_one);
    LinkConstraints(bits_one, c.List(1281, {0}));
    const std::uint32_t range = c.Range(1281, 1, 255, 1);
    SetEntry(range, 0, 128);
  }

  // 8-9: invert, ultrasonic, planar configuration, colour filter.
  Short(1507, 0);
  c.List(1507, {0, 1});
  Short(5048, 0);
  c.List(5048, {0, 1});
  Short(284, colour || cv ? 1 : 2);
  Short(1410, 0);
  c.List(1410, {0, 1, 2, 3});

  // 10: fixed values and the device name.
  for (auto [tag, value] : std::initializer_list<std::pair<std::uint16_t, std::int32_t>>{
           {1288, 0}, {1287, 32767}, {1285, 200}, {266, 1}, {259, 1}, {1284, 100}, {1293, 0}, {1298, 1}}) {
    // Each pair registers a short with a fixed default and no constraint.
    Short(tag, value);
  }
  Long(1708, 1);
  Long(1707, 1);
  Text(1290, section);

  // 11-12: the maximum row and the scan types by the model's sources.
  const std::uint32_t rows = ClampPaperCount(AdvUiInt("PAPERSIZE", 10));
  const std::string maximum_name = AdvUiString("PAPERSIZE11", "", kPaperNameSize);
  PaperRow* maximum = nullptr;
  // The first row named like PAPERSIZE11 is taken as the maximum row; later rows with the same
  // name are left alone.
  for (std::uint32_t i = 0; i < rows && maximum == nullptr; ++i) {
    if (state.Papers[i].Name == maximum_name) maximum = &state.Papers[i];
  }
  const std::uint32_t fb_w = cv ? state.CvAbility.FlatbedMaxWidth : a.FlatbedMaxWidth;
  const std::uint32_t fb_l = cv ? state.CvAbility.FlatbedMaxLength : a.FlatbedMaxLength;
  const std::uint32_t adf_w = cv ? state.CvAbility.ADFMaxWidth : a.ADFMaxWidth;
  const std::uint32_t adf_l = cv ? state.CvAbility.ADFMaxLength : a.ADFMaxLength;
  const bool aligned = state.AdfAlignment == 1;
  // At most one branch runs; when none matches, tags 1283 and 1300 are not registered. Each branch
  // overwrites the maximum row's size with its source's limits while keeping the row's name and
  // enabled flag.
  if (sources.FeederOnly()) {
    Long(1283, aligned ? 0x50001 : 0xD0001);
    Short(1300, 0);
    duplex ? c.List(1300, {0, 3, 4}) : c.List(1300, {0, 3});
    if (maximum != nullptr) *maximum = PaperRow{adf_w, adf_l, maximum->Name, maximum->Enabled};
  } else if (sources.FlatbedOnly()) {
    Long(1283, 2);
    Short(1300, 0);
    transparency ? c.List(1300, {0, 1, 2}) : c.List(1300, {0, 2});
    if (maximum != nullptr) *maximum = PaperRow{fb_w, fb_l, maximum->Name, maximum->Enabled};
  } else if (sources.Both()) {
    Long(1283, aligned ? 0x50007 : 0xD0007);
    Short(1300, 0);
    // Built in the order 0, then 1 only with transparency, then 2 and 3, then 4 only with duplex.
    // For example, transparency without duplex gives {0, 1, 2, 3}.
    std::vector<std::int32_t> types{0};
    if (transparency) types.push_back(1);
    types.insert(types.end(), {2, 3});
    if (duplex) types.push_back(4);
    const std::uint32_t id = c.Begin(1300, kConstraintList, static_cast<std::uint16_t>(types.size()), kTypeShort);
    for (std::size_t i = 0; i < types.size(); ++i) SetEntry(id, static_cast<std::uint16_t>(i), types[i]);
    if (maximum != nullptr) {
      *maximum = PaperRow{std::max(fb_w, adf_w), std::max(fb_l, adf_l), maximum->Name, maximum->Enabled};
    }
  }

  // 13: paper size.
  RegisterTag(1294, kTypeText);
  // The paper tag's default is tag 1538's current text, read with a 144-byte limit.
  SetText(1294, GetText(1538, 144));
  {
    std::vector<std::string> names;
    // Only enabled rows are offered, in table order, so a name's list index is lower than its row
    // index whenever earlier rows are disabled.
    for (std::uint32_t i = 0; i < rows; ++i) {
      if (state.Papers[i].Enabled != 0) names.push_back(state.Papers[i].Name);
    }
    c.TextList(1294, names);
  }

  // 14-15: device present, vendor, model, gamma.
  Short(5928, 1);
  c.List(5928, {0, 1});
  Text(5980, FetchStringOr(4800));
  Text(5981, FetchStringOr(4850));
  Short(32759, 180);

  // 16: the zone.
  return RegisterZoneTags(host, c.next());
}

}  // namespace pw::isis
