// The metadata document of one read into the scratch descriptor.
#include "copy_meta.h"

#include <string>

namespace pw::hal {

namespace {

// One entry of a parser's table. The texts are string literals, so the views stay valid for the
// whole call.
struct Choice {
  std::u16string_view text;
  std::int32_t value;
};

// Searches the caller's braced table in order, with N deduced from the initializer. The first
// entry whose text matches exactly, case included, gives the result. When nothing matches,
// including an empty text, `otherwise` is returned.
template <std::size_t N>
std::int32_t Pick(std::u16string_view text, const Choice (&choices)[N], std::int32_t otherwise) {
  for (const Choice& choice : choices) {
    if (choice.text == text) return choice.value;
  }
  return otherwise;
}

using Put = com::HRESULT (vbuffer::IRasterBlockDescriptor::*)(com::LONG);
using Parser = std::int32_t (*)(std::u16string_view);

}  // namespace

// Example: u"JPG" gives 1, while u"jpg" or u"" gives -1, because the match is exact.
std::int32_t ParseCompression(std::u16string_view t) { return Pick(t, {{u"None", 0}, {u"JPG", 1}, {u"Group4", 2}}, -1); }
std::int32_t ParsePixels(std::u16string_view t) {
  return Pick(t, {{u"RGB", 0}, {u"BGR", 1}, {u"SingleChannel", 2}}, -1);
}
// Unlike the other parsers, an unknown text here yields 2, not -1. So u"Plane" is stored as 2.
std::int32_t ParseInterleave(std::u16string_view t) { return Pick(t, {{u"Pixel", 0}, {u"Line", 1}}, 2); }
std::int32_t ParseLineOrder(std::u16string_view t) { return Pick(t, {{u"TopDown", 0}, {u"BottomUp", 1}}, -1); }
std::int32_t ParsePixelOrder(std::u16string_view t) { return Pick(t, {{u"LeftRight", 0}, {u"RightLeft", 1}}, -1); }
std::int32_t ParsePixelGender(std::u16string_view t) {
  return Pick(t, {{u"BlackIsZero", 0}, {u"WhiteIsZero", 1}}, -1);
}
std::int32_t ParseBitOrder(std::u16string_view t) { return Pick(t, {{u"MSBFirst", 0}, {u"LSBFirst", 1}}, -1); }
std::int32_t ParseSide(std::u16string_view t) { return Pick(t, {{u"Front", 0}, {u"Back", 1}, {u"Both", 2}}, -1); }

// The text elements are read first, in table order, then ScanMode, then the numbers. Only a
// missing text element or a missing ScanMode fails the call. On failure, properties already put
// stay in the descriptor and `duplex` keeps its old value.
bool CopyMetaToRasterBlock(support::LogBlock& log, support::MSXML6StoreSTL& store,
                           vbuffer::IRasterBlockDescriptor* d, bool first_in_block, bool& duplex) {
  using D = vbuffer::IRasterBlockDescriptor;
  // Each row ties an element path to a log name, a parser and a descriptor setter, so one loop
  // handles all eight properties.
  const struct {
    const char16_t* path;
    const char* name;
    Parser parse;
    Put put;
  } texts[] = {
      {u"/Result/Format/Compression", "Compression", &ParseCompression, &D::put_Compression},
      {u"/Result/Format/Pixels", "Pixels", &ParsePixels, &D::put_Pixels},
      {u"/Result/Format/Interleave", "Interleave", &ParseInterleave, &D::put_Interleave},
      {u"/Result/Format/LineOrder", "LineOrder", &ParseLineOrder, &D::put_LineOrder},
      {u"/Result/Format/PixelOrder", "PixelOrder", &ParsePixelOrder, &D::put_PixelOrder},
      {u"/Result/Format/PixelGender", "PixelGender", &ParsePixelGender, &D::put_PixelGender},
      {u"/Result/Format/BitOrder", "BitOrder", &ParseBitOrder, &D::put_BitOrder},
      {u"/Result/Address/Side", "Side", &ParseSide, &D::put_Side},
  };
  const bool logs = (log._getFeatureFlag() & support::kLogError) && log.GetLogObject();
  for (const auto& text : texts) {
    std::u16string value;
    // Stops at the first missing element. Rows after it, ScanMode and every numeric property are
    // left unwritten.
    if (!store.GetString(text.path, value)) {
      if (logs) log.LogFmtError("CopyMetaToRasterBlock failed to read %s", text.name);
      return false;
    }
    (d->*text.put)(text.parse(value));
  }
  std::u16string scan_mode;
  if (!store.GetString(u"/Result/Address/ScanMode", scan_mode)) {
    if (logs) log.LogFmtError("CopyMetaToRasterBlock failed to read Side");
    return false;
  }
  // Only the exact text u"Duplex" sets duplex. Any other value, empty included, clears it.
  duplex = scan_mode == u"Duplex";
  // Numeric rows cannot fail. An absent element stores the row's fallback instead: 0 or -1 as
  // listed.
  const struct {
    const char16_t* path;
    std::int32_t fallback;
    Put put;
  } numbers[] = {
      {u"/Result/Address/LinesPerSide", 0, &D::put_LinesPerSide},
      {u"/Result/Address/SideOrder", 0, &D::put_SideOrder},
      {u"/Result/Format/Alignment", -1, &D::put_Alignment},
      {u"/Result/Format/BytesPerLine", -1, &D::put_BytesPerLine},
      {u"/Result/Address/Page", -1, &D::put_Page},
      {u"/Result/Address/Image", -1, &D::put_Image},
      {u"/Result/ImageDimensions/Left", 0, &D::put_Left},
      {u"/Result/ImageDimensions/Top", 0, &D::put_Top},
      {u"/Result/ImageDimensions/Width", 0, &D::put_Width},
      {u"/Result/ImageDimensions/Length", 0, &D::put_Length},
      {u"/Result/Resolutions/X", 0, &D::put_XResolution},
      {u"/Result/Resolutions/Y", 0, &D::put_YResolution},
      {u"/Result/Format/BitsPerPixel", -1, &D::put_BitsPerPixel},
  };
  // The setters' HRESULTs are not checked.
  for (const auto& number : numbers) (d->*number.put)(store.GetInt(number.path, number.fallback));
  // Example: the first read of a block with NumberOfLines 100 stores LineOffset and 100. A later
  // read with 50 fetches 100 and stores 150, and LineOffset stays from the first read.
  const std::int32_t lines = store.GetInt(u"/Result/Address/NumberOfLines", -1);
  if (first_in_block) {
    d->put_LineOffset(store.GetInt(u"/Result/Address/LineOffset", -1));
    d->put_NumberOfLines(lines);
  } else {
    // Zeroed so the sum is just this read's count if the getter writes nothing.
    com::LONG so_far = 0;
    d->get_NumberOfLines(&so_far);
    d->put_NumberOfLines(so_far + lines);
  }
  return true;
}

}  // namespace pw::hal
