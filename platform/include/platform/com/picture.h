// A minimal IPicture: a picture object of the icon kind that holds its pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/object.h"
#include "platform/com/unknown.h"

namespace pw::platform::com {

inline constexpr std::int16_t PICTYPE_ICON = 3;

// What callers of an icon picture need here: its kind, its size in pixels and
// its pixels (no device contexts exist to render into). Rows run top down,
// each pixel 0xAARRGGBB with alpha 0 where the icon is transparent.
struct IPicture : IUnknown {
  static constexpr IID kIid = GuidLiteral("{7BF80980-BF32-101A-8BBB-00AA00300CAB}");
  using Base = IUnknown;
  virtual HRESULT get_Type(std::int16_t* type) = 0;
  virtual HRESULT get_Width(std::int32_t* width) = 0;
  virtual HRESULT get_Height(std::int32_t* height) = 0;
  virtual HRESULT GetPixels(const std::uint32_t** argb) = 0;

 protected:
  ~IPicture() = default;
};

// Compiled into the module that makes it: the picture holds that module's lock.
class IconPicture final : public ComObject<IPicture> {
 public:
  IconPicture(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> argb)
      : width_(width), height_(height), argb_(std::move(argb)) {}

  HRESULT get_Type(std::int16_t* type) override {
    if (type == nullptr) return E_POINTER;
    *type = PICTYPE_ICON;
    return S_OK;
  }
  HRESULT get_Width(std::int32_t* width) override {
    if (width == nullptr) return E_POINTER;
    *width = width_;
    return S_OK;
  }
  HRESULT get_Height(std::int32_t* height) override {
    if (height == nullptr) return E_POINTER;
    *height = height_;
    return S_OK;
  }
  HRESULT GetPixels(const std::uint32_t** argb) override {
    if (argb == nullptr) return E_POINTER;
    *argb = argb_.data();
    return S_OK;
  }

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint32_t> argb_;
};


// An icon picture over `argb` (width × height pixels); raises std::bad_alloc.
inline ComPtr<IPicture> MakeIconPicture(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> argb) {
  return ComPtr<IPicture>(MakeObject<IconPicture>(width, height, std::move(argb)).Get());
}

}  // namespace pw::platform::com
