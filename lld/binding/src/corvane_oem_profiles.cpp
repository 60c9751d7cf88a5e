// The engine binding's scan-profile list: the engine's fixed-length blocks as "header::item::item" text and back.
#include <new>
#include <stdexcept>
#include <vector>

#include "lld/corvane_oem.h"
#include "lld/lld_errors.h"

namespace pw::lld {
namespace {

// One part of the block, read as a NUL-ended string within its fixed length.
std::u16string PartText(const std::uint8_t* part, std::size_t length) {
  std::u16string text;
  for (std::size_t i = 0; i < length && part[i] != 0; ++i) text.push_back(static_cast<char16_t>(part[i]));
  return text;
}

// One part copied into its zeroed slot; the slot's last byte stays NUL.
void PutPart(std::u16string_view text, std::uint8_t* slot, std::size_t length) {
  if (length == 0) return;
  for (std::size_t i = 0; i < text.size() && i + 1 < length; ++i) {
    const char16_t c = text[i];
    slot[i] = c <= 0xFF ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?');
  }
}

}  // namespace

std::uint32_t CCorVaneOEM::ReadProfileList(std::u16string* text) {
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
  const std::uint64_t size = header + item * count;
  if (size > 0xFFFFFFFFull) return LLD_E_OUT_OF_MEMORY;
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

  std::vector<std::u16string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t at = text.find(u"::", start);
    parts.push_back(text.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
    if (at == std::u16string_view::npos) break;
    start = at + 2;
  }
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
