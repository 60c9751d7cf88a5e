// SettingsValidation: enumerations, lists, ranges, frames, tables and the other passes.
#include "settings_validation.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "lld/settings/context_guard.h"
#include "support/util/c_locale.h"

namespace pw::lld {

namespace {

// Range values are compared as whole millionths, e.g. 0.25 becomes 250000.
constexpr std::int64_t kScale = 1'000'000;
// Range bounds beyond this cannot be scaled to millionths in 64 bits.
constexpr double kLargestBound = 9.0e12;

// The context's path in one document is used to find the same element in the other.
std::u16string PathOf(SettingsStore& store) { return GetContextPath(store).ToU16String(); }

// Restores the saved context, so the caller stays where it was whether or not a child exists.
bool HasChild(SettingsStore& store) {
  auto saved = store.SaveContext();
  const bool found = store.SeekFirstChild();
  store.RestoreContext(saved.get());
  return found;
}

// Decimals a number of millionths needs: 6 less its trailing zeros.
int DecimalsOf(std::int64_t millionths) {
  // Only the fractional millionths count. For example, 1250000 leaves 250000, which has 4 trailing
  // zeros and so needs 2 decimals, while 3000000 needs 0.
  std::int64_t rest = millionths % kScale;
  if (rest < 0) rest = -rest;
  if (rest == 0) return 0;
  int zeros = 0;
  while (rest % 10 == 0) {
    rest /= 10;
    ++zeros;
  }
  return 6 - zeros;
}

}  // namespace

// The throw ends every remaining pass; SetCurrent catches it and returns its code, leaving
// m_xmlSettings untouched.
void SettingsValidation::Refuse(std::uint32_t code, const char* format, const std::u16string& what) {
  owner_.LogError(format, LogText(what).c_str());
  throw SettingsRefusal{code};
}

template <typename Visit>
void SettingsValidation::ForEach(const char16_t* xpath, Visit&& visit) {
  n_.SeekRootNode();
  if (!n_.SetContext(xpath)) return;
  do {
    ContextGuard element(n_);  // N back on this element and its selection
    const std::u16string path = PathOf(n_);
    if (!s_.SetContext(path.c_str())) {
      owner_.LogInfo("SetCurrent skipping %s", LogText(path).c_str());
      continue;
    }
    visit(path);
  } while (n_.SeekNextSelected());
}

void SettingsValidation::Enumerations() {
  // IsCurrent is first cleared on every held value. The first value N marks current is then
  // matched by text, searching S from the value with the same path through its later siblings. A
  // second current value is logged and counted as adjusted, and the first one stands.
  ForEach(u"//Enum", [this](const std::u16string& path) {
    const std::u16string sPath = PathOf(s_);
    if (!s_.SeekFirstChild()) {
      Refuse(0x8002, "SetCurrent failed because of bad Supported settings XML - %s", sPath);
    }
    do {
      s_.RemoveAttribute(u"IsCurrent");
    } while (s_.SeekNextSibling());
    if (!n_.SeekFirstChild()) Refuse(0x8004, "SetCurrent failed because of bad Enum (no items)- %s", path);
    bool taken = false;
    do {
      if (AttributeOf(n_, u"IsCurrent") != u"true") continue;
      const std::u16string valuePath = PathOf(n_);
      if (taken) {
        owner_.LogError("SetCurrent failed because of bad Enum (more then one current value)- %s",
                        LogText(valuePath).c_str());
        Adjusted();
        break;
      }
      if (!s_.SetContext(valuePath.c_str())) {
        Refuse(0x8004, "SetCurrent failed because of bad Enum (bad tag)- %s", valuePath);
      }
      com::Bstr wanted;
      if (!n_.GetContextText(wanted)) Refuse(0x8004, "SetCurrent failed because of bad Enum (bad value)- %s", valuePath);
      do {
        com::Bstr offered;
        if (!s_.GetContextText(offered)) {
          Refuse(0x8002, "SetCurrent failed because bad Supported settings XML- %s", PathOf(s_));
        }
        if (offered.View() == wanted.View()) {
          s_.SetAttribute(u"IsCurrent", u"true");
          taken = true;
          break;
        }
      } while (s_.SeekNextSibling());
    } while (n_.SeekNextSibling());
    if (taken) return;
    owner_.LogError("SetCurrent failed because of bad Enum (no current value)- %s", LogText(sPath).c_str());
    s_.SetContext(sPath.c_str());
    if (s_.SeekFirstChild()) {
      do {
        // Only the presence of IsDefault counts, whatever its value. If no value carries it, the
        // enumeration is left with no current value.
        if (AttributeOf(s_, u"IsDefault")) {
          s_.SetAttribute(u"IsCurrent", u"true");
          break;
        }
      } while (s_.SeekNextSibling());
    }
    Adjusted();
  });
}

void SettingsValidation::Lists() {
  ForEach(u"//List", [this](const std::u16string& path) {
    // Lists in which either document has no items are left as they are.
    if (!HasChild(n_) || !HasChild(s_)) return;
    s_.SeekFirstChild();
    do {
      s_.RemoveAttribute(u"IsSet");
      s_.RemoveAttribute(u"IsSelected");
    } while (s_.SeekNextSibling());
    bool anySet = false;
    n_.SeekFirstChild();
    do {
      const std::u16string itemPath = PathOf(n_);
      // IsSet is copied only from items that exist in S and have an ID; either lack refuses the
      // whole call.
      if (AttributeOf(n_, u"IsSet") == u"true") {
        if (!s_.SetContext(itemPath.c_str())) {
          Refuse(0x8004, "SetCurrent failed because of bad List (bad tag)- %s", itemPath);
        }
        if (!AttributeOf(n_, u"ID")) Refuse(0x8004, "SetCurrent failed because of bad List (no ID)- %s", itemPath);
        s_.SetAttribute(u"IsSet", u"true");
        anySet = true;
      }
      const auto name = AttributeOf(n_, u"Name");
      const bool selectable = name == u"Stream" || name == u"ImageSource" || name == u"DocumentSource";
      // IsSelected is taken only for Stream, ImageSource and DocumentSource items. Unlike IsSet,
      // an item missing from S is skipped silently.
      if (selectable && AttributeOf(n_, u"IsSelected") == u"true" && s_.SetContext(itemPath.c_str())) {
        s_.SetAttribute(u"IsSelected", u"true");
      }
    } while (n_.SeekNextSibling());
    // When N sets no item, the first held item with an IsSetByDefault attribute is set instead.
    if (anySet || !s_.SetContext(path.c_str()) || !s_.SeekFirstChild()) return;
    do {
      if (AttributeOf(s_, u"IsSetByDefault")) {
        s_.SetAttribute(u"IsSet", u"true");
        return;
      }
    } while (s_.SeekNextSibling());
  });
}

void SettingsValidation::Ranges() {
  ForEach(u"//Range", [this](const std::u16string& path) { Range(path); });
}

void SettingsValidation::Range(const std::u16string& path) {
  if (!s_.SetContext(u"Value")) {
    Refuse(0x8002, "SetCurrent failed because of bad Supported settings XML - %s", PathOf(s_));
  }
  const std::u16string sPath = PathOf(s_);
  // The held bounds: present, finite, scalable, and a step above 0 (a step of 0
  // or below has no grid and is a fault of the held document).
  auto bound = [&](const char16_t* name, const char* message) {
    const auto text = AttributeOf(s_, name);
    if (!text) Refuse(0x8002, message, sPath);
    const double value = support::ParseDoubleC(*text);
    if (!std::isfinite(value) || std::fabs(value) > kLargestBound) Refuse(0x8002, message, sPath);
    return value;
  };
  const double minimum = bound(u"Minimum", "SetCurrent failed because of bad Supported settings XML(Min) - %s");
  const double maximum = bound(u"Maximum", "SetCurrent failed because of bad Supported settings XML(Max) - %s");
  const double step = bound(u"Step", "SetCurrent failed because of bad Supported settings XML(Step) - %s");
  // A step under one millionth would scale to 0 and make the modulo below divide by zero, so it is
  // refused along with maximum < minimum.
  if (step <= 0 || step * kScale < 1 || maximum < minimum) {
    Refuse(0x8002, "SetCurrent failed because of bad Supported settings XML(Step) - %s", sPath);
  }

  const auto sent = StringAt(n_, u"Value");
  if (!sent) Refuse(0x8004, "SetCurrent failed because of bad Range (no value)- %s", path);
  const double value = support::ParseDoubleC(*sent);
  if (!std::isfinite(value)) Refuse(0x8004, "SetCurrent failed because of bad Range (not a number)- %s", path);

  const auto MIN = static_cast<std::int64_t>(minimum * kScale);
  const auto MAX = static_cast<std::int64_t>(maximum * kScale);
  const auto STEP = static_cast<std::int64_t>(step * kScale);
  // Compared before scaling, so that no value of any size overflows.
  const bool below = value < minimum;
  const bool above = value > maximum;
  const std::int64_t V = (below || above) ? 0 : static_cast<std::int64_t>(value * kScale);
  std::u16string written = *sent;
  // For example, with minimum 0, maximum 100 and step 0.5, the value 3.3 scales to about 3300000.
  // Its remainder from 500000 is not 0, so it snaps down to 3000000 and is written as "3.0".
  if (below || above || V < MIN || V > MAX || (V - MIN) % STEP != 0) {
    owner_.LogError("SetCurrent failed because of bad Range (value out of range)- %s", LogText(path).c_str());
    Adjusted();
    std::int64_t adjusted;
    if (below || (!above && V < MIN)) {
      adjusted = MIN;
    } else if (!above && V <= MAX) {
      adjusted = MIN + STEP * ((V - MIN) / STEP);
    } else {
      adjusted = MAX;
    }
    // Whole-number steps and minimums write an integer. For example, minimum 50, step 25 and value
    // 60 give 50e6 + 25e6 * 0, written as "50".
    if (STEP % kScale == 0 && MIN % kScale == 0) {
      written = support::FormatWStringC("%" PRId64, adjusted / kScale);
    } else {
      // At least one decimal is shown, and "#" keeps the decimal point.
      const int decimals = std::max({DecimalsOf(STEP), DecimalsOf(MIN), 1});
      written = support::FormatWStringC("%#.*f", decimals, static_cast<double>(adjusted) / kScale);
    }
  }
  // A value already on the grid keeps the text as sent, so "5" is not rewritten as "5.0".
  if (!s_.SetContextText(written.c_str())) {
    Refuse(0x8002, "SetCurrent failed because SetString failed- %s", sPath);
  }
}

void SettingsValidation::Frames() {
  ForEach(u"//Frame", [this](const std::u16string& path) { Frame(path); });
}

void SettingsValidation::Frame(const std::u16string& path) {
  std::int64_t dpi = 0;
  {
    ContextGuard frame(s_);
    // The dpi is the current resolution of the Resolutions sibling in S, and stays 0 when there is
    // none.
    if (s_.SetContext(u"../Resolutions/Enum/Value[@IsCurrent=\"true\"]")) dpi = s_.GetContextInt(0);
  }
  // The limits sit beside ImageSources. For example, ".../Item[1]/ImageSources/..." gives
  // ".../Item[1]/Limits". A path without "ImageSources" has "Limits" appended to the whole path.
  const std::size_t cut = path.find(u"ImageSources");
  const std::u16string sourcePrefix = cut == std::u16string::npos ? path : path.substr(0, cut);
  const std::u16string limitsPath = sourcePrefix + u"Limits";
  if (!s_.SetContext(limitsPath.c_str())) {
    Refuse(0x8002, "SetCurrent failed because of bad Supported settings XML - %s", limitsPath);
  }
  // -1 stands for missing, so a stored -1 is treated as absent too. A null message makes the limit
  // optional.
  auto limit = [&](const char16_t* name, const char* message) -> std::int64_t {
    const std::int32_t value = s_.GetInt(name, -1);
    if (value == -1 && message != nullptr) Refuse(0x8002, message, limitsPath);
    return value;
  };
  const char* lengthMessage = "SetCurrent failed because of bad Supported settings(Frame.Length) - %s";
  const std::int64_t maxWidth = limit(u"Width", "SetCurrent failed because of bad Supported settings(Frame.Width) - %s");
  auto longOrLength = [&]() {
    const std::int64_t longLength = limit(u"LongLength", nullptr);
    return longLength != -1 ? longLength : limit(u"Length", lengthMessage);
  };
  std::int64_t maxLength;
  const std::int64_t lines = limit(u"LongLengthLines", nullptr);
  // For example, 30000 lines at 300 dpi give 30000 * 1000 / 300 = 100000, lowered to LongLength
  // when that is smaller.
  if (lines != -1 && dpi != 0) {
    maxLength = lines * 1000 / dpi;
    const std::int64_t longLength = limit(u"LongLength", nullptr);
    if (longLength != -1 && longLength < maxLength) maxLength = longLength;
  } else {
    // LongLengthAtDPI is used unless the dpi is below a threshold. That threshold is
    // DuplexResolution when the held document, before this call, sets two or more image sources,
    // and SimplexResolution otherwise. Below it, LongLength or else Length applies. A missing
    // threshold reads as 0, so LongLengthAtDPI is kept.
    maxLength = limit(u"LongLengthAtDPI", nullptr);
    if (maxLength != -1 && dpi != 0) {
      // The number of image sources in force before this call picks the attribute.
      int sources = 0;
      {
        SettingsStore& held = owner_.m_xmlSettings;
        ContextGuard guard(held);
        held.SeekRootNode();
        const std::u16string query = sourcePrefix + u".//Item [@Name='ImageSource'][@IsSet='true']";
        if (held.SetContext(query.c_str())) {
          sources = 1;
          while (held.SeekNextSelected()) ++sources;
        }
      }
      std::int64_t threshold = 0;
      {
        ContextGuard guard(s_);
        if (s_.SetContext(u"LongLengthAtDPI")) {
          threshold = s_.GetAttributeInt(sources >= 2 ? u"DuplexResolution" : u"SimplexResolution", 0);
        }
      }
      if (dpi < threshold) maxLength = longOrLength();
    } else {
      maxLength = longOrLength();
    }
  }
  const std::int64_t minWidth =
      limit(u"MinWidth", "SetCurrent failed because of bad Supported settings(Frame.MinWidth) - %s");
  const std::int64_t minLength =
      limit(u"MinLength", "SetCurrent failed because of bad Supported settings(Frame.MinLength) - %s");

  if (!s_.SetContext(path.c_str())) Refuse(0x8002, "SetCurrent failed because of bad Supported settings - %s", path);

  // The edges in 64 bits: no sum of values from outside wraps.
  std::int64_t top = n_.GetInt(u"Top", -1);
  std::int64_t left = n_.GetInt(u"Left", -1);
  std::int64_t length = n_.GetInt(u"Length", -1);
  std::int64_t width = n_.GetInt(u"Width", -1);
  // For example, with maxLength 1000 and minLength 100, a top of 950 is above 900 and becomes 0. A
  // length of 1200 then gives 0 + 1200 > 1000 and becomes 1000.
  if (top < 0 || top > maxLength - minLength) {
    owner_.LogError("SetCurrent failed because of bad Frame.Top value - %s", LogText(path).c_str());
    Adjusted();
    top = 0;
  }
  if (left < 0 || left > maxWidth - minWidth) {
    owner_.LogError("SetCurrent failed because of bad Frame.Left value - %s", LogText(path).c_str());
    Adjusted();
    left = 0;
  }
  if (length < minLength || top + length > maxLength) {
    owner_.LogError("SetCurrent failed because of bad Frame.Length value - %s", LogText(path).c_str());
    Adjusted();
    // Length uses the top as already corrected. An overflow takes the room left below the top;
    // otherwise the short length is raised to minLength.
    length = top + length > maxLength ? maxLength - top : minLength;
  }
  if (width < minWidth || left + width > maxWidth) {
    owner_.LogError("SetCurrent failed because of bad Frame.Width value - %s", LogText(path).c_str());
    Adjusted();
    width = left + width > maxWidth ? maxWidth - left : minWidth;
  }
  const struct {
    const char16_t* edge;
    std::int64_t value;
    const char* failure;
  } edges[] = {{u"Top", top, "SetCurrent failed to set Frame.Top - %s"},
               {u"Left", left, "SetCurrent failed to set Frame.Left - %s"},
               {u"Length", length, "SetCurrent failed to set Frame.Length - %s"},
               {u"Width", width, "SetCurrent failed to set Frame.Width - %s"}};
  // All four edges are written back as decimal text, whether or not they were changed.
  for (const auto& edge : edges) {
    const std::u16string text = support::FormatWStringC("%" PRId64, edge.value);
    if (!s_.SetString(edge.edge, text.c_str())) Refuse(0x8002, edge.failure, path);
  }

  // Over-scan of each edge: empty means Off; values other than Off, On and
  // Auto leave the held attribute as it is.
  for (const char16_t* edge : {u"Top", u"Left", u"Width", u"Length"}) {
    // Both guards return N and S to the frame on each pass, so the next edge's relative SetContext
    // starts from the frame.
    ContextGuard nFrame(n_);
    ContextGuard sFrame(s_);
    if (!n_.SetContext(edge)) continue;
    std::u16string overscan = AttributeOf(n_, u"OverScan").value_or(u"");
    if (!overscan.empty() && overscan != u"Off" && overscan != u"On" && overscan != u"Auto") continue;
    if (overscan.empty()) overscan = u"Off";
    if (s_.SetContext(edge)) s_.SetAttribute(u"OverScan", overscan.c_str());
  }
}

void SettingsValidation::GammaTables() {
  // Each channel present in N is parsed into a scratch table only to check it. The text itself,
  // not the parsed bytes, is stored in S, and missing channels are skipped.
  ForEach(u"//Gamma/EightBit", [this](const std::u16string&) {
    const struct {
      const char16_t* channel;
      const char* parseFailure;
      const char* setFailure;
    } channels[] = {
        {u"Red", "SetCurrent failed to parse Red Gamma table - %s", "SetCurrent failed to set Red Gamma table - %s"},
        {u"Green", "SetCurrent failed to parse Green Gamma table - %s",
         "SetCurrent failed to set Green Gamma table - %s"},
        {u"Blue", "SetCurrent failed to parse Blue Gamma table - %s", "SetCurrent failed to set Blue Gamma table - %s"},
        {u"Gray", "SetCurrent failed to parse Gray Gamma table - %s", "SetCurrent failed to set Gray Gamma table - %s"},
    };
    for (const auto& channel : channels) {
      const auto text = StringAt(n_, channel.channel);
      if (!text) continue;
      std::uint8_t table[512];
      if (!owner_.ParseGamma(*text, table)) Refuse(0x8006, channel.parseFailure, *text);
      if (!s_.SetString(channel.channel, text->c_str())) Refuse(0x8002, channel.setFailure, *text);
    }
  });
}

void SettingsValidation::Matrices() {
  ForEach(u"//Matrix/TwelveBitMatrix", [this](const std::u16string&) {
    com::Bstr text;
    // An empty matrix is ignored. Otherwise it must parse into nine values before its text
    // replaces the held one.
    if (!n_.GetContextText(text) || text.IsEmpty()) return;
    std::uint16_t matrix[9];
    if (!owner_.ParseMatrix(text.View(), matrix)) {
      Refuse(0x8006, "SetCurrent failed to parse 3x3 Matrix - %s", text.ToU16String());
    }
    if (!s_.SetContextText(text.Get())) Refuse(0x8002, "SetCurrent failed to set 3x3 Matrix - %s", text.ToU16String());
  });
}

void SettingsValidation::PrinterEscStrings() {
  ForEach(u"//PrinterEscString", [this](const std::u16string&) {
    com::Bstr text;
    // The escape string is copied as it is, with no check; an empty one is ignored.
    if (!n_.GetContextText(text) || text.IsEmpty()) return;
    if (!s_.SetContextText(text.Get())) {
      Refuse(0x8002, "SetCurrent failed to PrinterEscString - %s", text.ToU16String());
    }
  });
}

void SettingsValidation::StreamRequestOptions() {
  ForEach(u"//LucentoStreamRequestOption", [this](const std::u16string&) {
    // The held element is replaced by a copy of N's. If removal fails, the held element stays and
    // nothing is appended.
    if (s_.RemoveContextNode()) s_.AppendNodeCopy(&n_);
  });
}

// Reads S, which Ranges has already corrected, not N. A missing element leaves -1, so SetCurrent
// leaves that timer alone, while a present but negative value refuses the call.
void SettingsValidation::Timeouts(int& sleep, int& off) {
  sleep = -1;
  off = -1;
  s_.SeekRootNode();
  if (s_.SetContext(u"//SleepTimeout/Range/Value")) {
    sleep = s_.GetContextInt(-1);
    if (sleep < 0) {
      owner_.LogError("SetCurrent failed because cannot find Timeout value in Supported settings");
      throw SettingsRefusal{0x8002};
    }
  }
  s_.SeekRootNode();
  if (s_.SetContext(u"//OffTimeout/Range/Value")) {
    off = s_.GetContextInt(-1);
    if (off < 0) {
      owner_.LogError("SetCurrent failed because cannot find Timeout value in Supported settings");
      throw SettingsRefusal{0x8002};
    }
    // A non-zero off time below the sleep time is raised to it in S. For example, sleep 15 and off
    // 10 give 15, while an off time of 0 is kept.
    if (off > 0 && off < sleep) {
      off = sleep;
      s_.SetContextInt(off);
    }
  }
}

void SettingsValidation::EjectDirection() {
  // Runs only when N sets at least two DocumentSource items. It uses the second when its Type is
  // Feeder, and the first otherwise.
  n_.SeekRootNode();
  if (!n_.SetContext(u"//Item[@Name=\"DocumentSource\"][@IsSet=\"true\"]")) return;
  auto first = n_.SaveContext();
  if (!n_.SeekNextSelected()) return;
  if (AttributeOf(n_, u"Type") != u"Feeder") n_.RestoreContext(first.get());
  if (StringAt(n_, u"EjectDirection/Enum/Value[@IsCurrent=\"true\"]") != u"Back") return;
  s_.SeekRootNode();
  if (!s_.SetContext(u"//Item[@Name=\"DocumentSource\"][@ID=\"Tray\"]/EjectDirection/Enum") || !s_.SeekFirstChild()) {
    return;
  }
  // Only the first two values of the Tray's eject enumeration are visited. Front becomes current
  // and Back stops being current, and each change counts as an adjustment only when the call
  // reports success.
  for (int value = 0; value < 2; ++value) {
    com::Bstr text;
    s_.GetContextText(text);
    if (text.View() == u"Front" && s_.SetAttribute(u"IsCurrent", u"true")) Adjusted();
    if (text.View() == u"Back" && s_.RemoveAttribute(u"IsCurrent")) Adjusted();
    if (!s_.SeekNextSibling()) break;
  }
}

}  // namespace pw::lld
