// The engine binding's scan-profile list: the engine's fixed-length blocks as "header::item::item" text and back.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "lld/corvane_oem.h"
#include "lld/lld_errors.h"

namespace pw::lld {
namespace {

// The largest list a scanner's answer may make the driver read.
constexpr std::uint64_t kMaxProfileListBytes = 1u << 20;

// One part of the block, read as a NUL-ended string within its fixed length.
std::u16string PartText(const std::uint8_t* part, std::size_t length) {
  std::u16string text;
  for (std::size_t i = 0; i < length && part[i] != 0; ++i) text.push_back(static_cast<char16_t>(part[i]));
  return text;
}

// One part copied into its zeroed slot; the slot's last byte stays NUL. The
// caller has checked the text with ProfileTextFits.
void PutPart(std::u16string_view text, std::uint8_t* slot, std::size_t length) {
  if (length == 0) return;
  for (std::size_t i = 0; i < text.size() && i + 1 < length; ++i) slot[i] = static_cast<std::uint8_t>(text[i]);
}

// The header and the items of a list text, split at "::".
std::vector<std::u16string_view> ProfileParts(std::u16string_view text) {
  std::vector<std::u16string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t at = text.find(u"::", start);
    parts.push_back(text.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
    if (at == std::u16string_view::npos) break;
    start = at + 2;
  }
  return parts;
}

// What a slot of `length` bytes keeps of a part.
std::u16string_view SlotPart(std::u16string_view part, std::uint64_t length) {
  return part.substr(0, length == 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(part.size(), length - 1)));
}

}  // namespace

bool ProfileTextFits(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c != 0 && c <= 0xFF; });
}

std::u16string StoredProfileText(std::u16string_view text, const ProfileLayout& layout) {
  const std::vector<std::u16string_view> parts = ProfileParts(text);
  std::u16string stored(SlotPart(parts[0], layout.header));
  for (std::size_t i = 1; i < parts.size(); ++i) {
    stored += u"::";
    stored += SlotPart(parts[i], layout.item);
  }
  return stored;
}

std::uint32_t CCorVaneOEM::ReadProfileList(std::u16string* text, ProfileLayout* layout) {
  EngineUse use(gate_);
  if (!use) return Coded(NotLoaded());
  if (exports_.ReadScanProfileListInfo == nullptr || exports_.ReadScanProfileList == nullptr) {
    return Coded(Missing());
  }
  pw5150::ScanProfileListInfo info{};
  if (exports_.ReadScanProfileListInfo(&info) == 0) return Coded(Fail());
  const std::uint64_t header = info.Value[0];
  const std::uint64_t item = info.Value[1];
  const std::uint64_t count = info.Value[2];
  // The sizes come from the scanner: checked before they are multiplied.
  if (header > kMaxProfileListBytes || item > kMaxProfileListBytes || count > kMaxProfileListBytes ||
      header + item * count > kMaxProfileListBytes) {
    return LLD_E_OUT_OF_MEMORY;
  }
  const std::uint64_t size = header + item * count;
  if (layout != nullptr) *layout = ProfileLayout{header, item};
  try {
    std::vector<std::uint8_t> block(size);
    if (exports_.ReadScanProfileList(block.data(), static_cast<std::uint32_t>(size)) == 0) return Coded(Fail());
    std::u16string out = PartText(block.data(), header);
    for (std::uint64_t i = 0; i < count; ++i) {
      out += u"::";
      out += PartText(block.data() + header + i * item, item);
    }
    if (text != nullptr) *text = std::move(out);
  } catch (const std::bad_alloc&) {
    return LLD_E_OUT_OF_MEMORY;
  } catch (const std::length_error&) {
    return LLD_E_OUT_OF_MEMORY;
  }
  return LLD_OK;
}

std::uint32_t CCorVaneOEM::WriteProfileList(std::u16string_view text) {
  EngineUse use(gate_);
  if (!use) return Coded(NotLoaded());
  if (exports_.ReadScanProfileListInfo == nullptr || exports_.WriteScanProfileList == nullptr) {
    return Coded(Missing());
  }
  pw5150::ScanProfileListInfo info{};
  if (exports_.ReadScanProfileListInfo(&info) == 0) return Coded(Fail());
  const std::uint64_t header = info.Value[0];
  const std::uint64_t item = info.Value[1];

  if (!ProfileTextFits(text)) return LLD_E_XML_INVALID_VALUE;
  const std::vector<std::u16string_view> parts = ProfileParts(text);
  const std::uint64_t items = parts.size() - 1;
  const std::uint64_t size = header + items * item;
  if (size > 0xFFFFFFFFull) return LLD_E_OUT_OF_MEMORY;
  try {
    std::vector<std::uint8_t> block(size, 0);
    PutPart(parts[0], block.data(), header);
    for (std::uint64_t i = 0; i < items; ++i) PutPart(parts[i + 1], block.data() + header + i * item, item);
    if (exports_.WriteScanProfileList(block.data(), static_cast<std::uint32_t>(size)) == 0) {
      return Coded(Fail());
    }
  } catch (const std::bad_alloc&) {
    return LLD_E_OUT_OF_MEMORY;
  } catch (const std::length_error&) {
    return LLD_E_OUT_OF_MEMORY;
  }
  return LLD_OK;
}

}  // namespace pw::lld
