// Marshalling IKELHAL's arguments for D-Bus.
#include "wire.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace pw::hal::bus {

namespace {

// VT_ARRAY combined with VT_UI1 is a one-byte-element array, the only array type marshalled in
// either direction.
constexpr std::uint16_t kByteArray = com::VT_ARRAY | com::VT_UI1;

// sd-bus's own array read (sd_bus_message_read_array(3)), which sdbus-c++ does
// not offer; found in the bus library already loaded, nothing when it is absent.
using ReadArrayFunction = int (*)(void* message, char type, const void** data, std::size_t* size);
// The lookup is done once and kept; it gives null when no loaded library has the symbol, and
// callers then take the fallback path.
ReadArrayFunction ReadArray() {
  static const auto function =
      reinterpret_cast<ReadArrayFunction>(::dlsym(RTLD_DEFAULT, "sd_bus_message_read_array"));
  return function;
}

// And its array append (sd_bus_message_append_array(3)).
using AppendArrayFunction = int (*)(void* message, char type, const void* data, std::size_t size);
AppendArrayFunction AppendArray() {
  static const auto function =
      reinterpret_cast<AppendArrayFunction>(::dlsym(RTLD_DEFAULT, "sd_bus_message_append_array"));
  return function;
}

// The library's message handle, which sdbus::Message keeps to itself.
struct RawMessage : sdbus::Message {
  // A member pointer taken through the derived class can be applied to a plain sdbus::Message,
  // which reads the protected handle without copying the message.
  static void* Of(const sdbus::Message& message) { return message.*(&RawMessage::msg_); }
};

}  // namespace

// nullopt means the library call is absent, while a failed read throws; the span points into the
// message's own memory, so it is valid only while the message lives.
std::optional<std::span<const std::byte>> ReadArrayInPlace(sdbus::Message& message, char type) {
  const ReadArrayFunction read_array = ReadArray();
  if (read_array == nullptr) return std::nullopt;
  const void* data = nullptr;
  std::size_t size = 0;
  if (read_array(RawMessage::Of(message), type, &data, &size) < 0) {
    throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "not an array of the expected type");
  }
  return std::span<const std::byte>(static_cast<const std::byte*>(data), size);
}

// false means the library call is absent and nothing was appended, so the caller has to append the
// data another way.
bool AppendArrayInPlace(sdbus::Message& message, char type, std::span<const std::byte> data) {
  const AppendArrayFunction append_array = AppendArray();
  if (append_array == nullptr) return false;
  if (append_array(RawMessage::Of(message), type, data.data(), data.size()) < 0) {
    throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "the array cannot be appended");
  }
  return true;
}

void ReadWireBstr(sdbus::Message& message, WireBstr& text) {
  // Without the raw read, sdbus-c++ reads the whole struct itself.
  if (ReadArray() == nullptr) {
    message >> text;
    return;
  }
  if (!message.enterStruct("baq")) throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "not a text");
  bool null = true;
  message >> null;
  // Dereferencing the result relies on the check above; the byte count is halved into units, so 10
  // bytes give 5 units.
  const auto data = *ReadArrayInPlace(message, 'q');
  auto& units = std::get<1>(text);
  units.resize(data.size() / sizeof(std::uint16_t));
  if (!units.empty()) std::memcpy(units.data(), data.data(), units.size() * sizeof(std::uint16_t));
  std::get<0>(text) = null;
  message.exitStruct();
}

// A negative code word has no command (-1); otherwise only the low byte counts, so 0x1234 gives
// 0x34.
std::int32_t CommandOf(std::int32_t code_word) { return code_word < 0 ? -1 : code_word & 0xFF; }

std::u16string TextOf(const std::vector<std::uint16_t>& units) { return std::u16string(units.begin(), units.end()); }

std::vector<std::uint16_t> UnitsOf(std::u16string_view text) {
  return std::vector<std::uint16_t>(text.begin(), text.end());
}

WireBstr ToWire(com::BSTR text) {
  // A null BSTR is flagged rather than sent as empty text, so FromWire can give nullptr back, not
  // an empty allocated string.
  if (text == nullptr) return WireBstr{true, {}};
  return WireBstr{false, UnitsOf(std::u16string_view(text, com::SysStringLen(text)))};
}

com::BSTR FromWire(const WireBstr& wire) {
  if (std::get<0>(wire)) return nullptr;
  const auto& units = std::get<1>(wire);
  const std::u16string text = TextOf(units);
  return com::SysAllocStringLen(text.data(), static_cast<com::UINT>(text.size()));
}

com::HRESULT ToWire(const com::VARIANT* value, WireVariant& wire) {
  // The wire value is reset first; a null VARIANT goes out flagged as absent, which Control tests
  // before writing `pvBufOut`.
  wire = WireVariant{false, com::VT_EMPTY, 0, WireBstr{true, {}}, {}};
  if (value == nullptr) return com::S_OK;
  std::get<0>(wire) = true;
  std::get<1>(wire) = value->vt;
  switch (value->vt) {
    case com::VT_EMPTY:
      return com::S_OK;
    case com::VT_I4:
      std::get<2>(wire) = value->lVal;
      return com::S_OK;
    case com::VT_UI4:
      std::get<2>(wire) = value->ulVal;
      return com::S_OK;
    case com::VT_I8:
      std::get<2>(wire) = value->llVal;
      return com::S_OK;
    case com::VT_BSTR:
      std::get<3>(wire) = ToWire(value->bstrVal);
      return com::S_OK;
    case kByteArray: {
      com::SAFEARRAY* array = value->parray;
      // A byte array without a SAFEARRAY goes out with no bytes and a lower bound of 0.
      if (array == nullptr) return com::S_OK;
      com::LONG lower = 0;
      com::LONG upper = -1;
      if (com::SafeArrayGetDim(array) != 1 || com::FAILED(com::SafeArrayGetLBound(array, 1, &lower)) ||
          com::FAILED(com::SafeArrayGetUBound(array, 1, &upper))) {
        return com::DISP_E_BADVARTYPE;
      }
      void* data = nullptr;
      if (com::FAILED(com::SafeArrayAccessData(array, &data))) return com::E_FAIL;
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      // The element count comes from the bounds: lower 1 and upper 4 give 4 bytes. The lower bound
      // travels in the number slot so the receiver can rebuild the same base.
      std::get<4>(wire).assign(bytes, bytes + (upper - lower + 1));
      com::SafeArrayUnaccessData(array);
      std::get<2>(wire) = lower;
      return com::S_OK;
    }
    default:
      return com::DISP_E_BADVARTYPE;
  }
}

com::HRESULT FromWire(const WireVariant& wire, com::VARIANT* value) {
  com::VariantClear(value);
  const std::uint16_t vt = std::get<1>(wire);
  switch (vt) {
    case com::VT_EMPTY:
      return com::S_OK;
    case com::VT_I4:
      value->lVal = static_cast<com::LONG>(std::get<2>(wire));
      break;
    case com::VT_UI4:
      value->ulVal = static_cast<std::uint32_t>(std::get<2>(wire));
      break;
    case com::VT_I8:
      value->llVal = std::get<2>(wire);
      break;
    case com::VT_BSTR:
      value->bstrVal = FromWire(std::get<3>(wire));
      break;
    case kByteArray: {
      const auto& bytes = std::get<4>(wire);
      // The vector is made with the sent lower bound and byte count; the copy is skipped when
      // there are no bytes.
      value->parray = com::SafeArrayCreateVector(com::VT_UI1, static_cast<com::LONG>(std::get<2>(wire)),
                                                 static_cast<com::ULONG>(bytes.size()));
      if (value->parray == nullptr) return com::E_OUTOFMEMORY;
      void* data = nullptr;
      if (!bytes.empty() && com::SUCCEEDED(com::SafeArrayAccessData(value->parray, &data))) {
        std::memcpy(data, bytes.data(), bytes.size());
        com::SafeArrayUnaccessData(value->parray);
      }
      break;
    }
    default:
      return com::DISP_E_BADVARTYPE;
  }
  // `vt` is set last, so every failure leaves the VARIANT as VariantClear left it.
  value->vt = vt;
  return com::S_OK;
}

}  // namespace pw::hal::bus
