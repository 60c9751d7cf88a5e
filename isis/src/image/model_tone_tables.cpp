// The built-in tone curves: steep from the dark end, white from about input 192, one set per page source.
#include "image/model_tone_tables.h"

namespace pw::isis {
namespace {

// A curve through its values at inputs 0, 64, 128, 192 and 255, straight between them.
constexpr void Curve(std::uint8_t* out, std::uint8_t v0, std::uint8_t v64, std::uint8_t v128, std::uint8_t v192,
                     std::uint8_t v255) {
  // Segment s is the first whose right end is at or beyond i, and integer division truncates: with
  // v0 = 13 and v64 = 140, input 32 gives 13 + 127 × 32 / 64 = 13 + 63 = 76.
  const int x[5] = {0, 64, 128, 192, 255};
  const int y[5] = {v0, v64, v128, v192, v255};
  for (int i = 0; i < 256; ++i) {
    int s = 0;
    while (s < 3 && i > x[s + 1]) ++s;
    out[i] = static_cast<std::uint8_t>(y[s] + (y[s + 1] - y[s]) * (i - x[s]) / (x[s + 1] - x[s]));
  }
}

// Curve values at inputs 0, 64, 128, 192 and 255.
struct Points {
  std::uint8_t v[5];
};

// Sub-tables go red, green, blue, grey at offsets 0, 256, 512 and 768; being constexpr, the tables
// are built at compile time.
constexpr ModelToneTable MakeTable(Points red, Points green, Points blue, Points grey) {
  ModelToneTable t{};
  const Points* all[4] = {&red, &green, &blue, &grey};
  for (int k = 0; k < 4; ++k) Curve(t.data() + 256 * k, all[k]->v[0], all[k]->v[1], all[k]->v[2], all[k]->v[3], all[k]->v[4]);
  return t;
}

constexpr ModelToneTable kFront = MakeTable({13, 140, 207, 255, 255}, {14, 133, 211, 255, 255},
                                            {8, 139, 219, 255, 255}, {27, 134, 195, 238, 255});
constexpr ModelToneTable kBack = MakeTable({16, 139, 206, 255, 255}, {14, 131, 207, 255, 255},
                                           {10, 133, 215, 255, 255}, {27, 131, 192, 236, 255});
constexpr ModelToneTable kFlatbed = MakeTable({12, 139, 205, 255, 255}, {11, 131, 209, 255, 255},
                                              {7, 136, 216, 255, 255}, {23, 132, 192, 255, 255});

}  // namespace

const ModelToneTable& BuiltInToneTable(ModelTable which) {
  switch (which) {
    // Front is the default, so any value other than Back or Flatbed selects it.
    case ModelTable::Back: return kBack;
    case ModelTable::Flatbed: return kFlatbed;
    default: return kFront;
  }
}

// Counter 2 with method 4 selects Back and counter 3 selects Front; counter 0 is even and also
// selects Back.
ModelTable ChooseModelTable(std::uint8_t scan_method, std::int32_t page_counter) {
  if (scan_method == 0) return ModelTable::Flatbed;
  if (scan_method == 4 && page_counter % 2 == 0) return ModelTable::Back;
  return ModelTable::Front;
}

void ApplyModelToneTable(std::uint8_t* strip, const ScanSettings& s, ModelTable which) {
  if (s.OutputBits < 8) return;
  const std::uint8_t* t = BuiltInToneTable(which).data();
  const std::size_t bytes = static_cast<std::size_t>(s.Geometry.StripLines) * s.Geometry.OutBytesPerLine;
  if (s.OutputBits == 24) {
    // The i + 2 < bytes test stops before a trailing pixel that has fewer than three bytes.
    for (std::size_t i = 0; i + 2 < bytes; i += 3) {
      strip[i] = t[strip[i]];
      strip[i + 1] = t[256 + strip[i + 1]];
      strip[i + 2] = t[512 + strip[i + 2]];
    }
  } else if (s.OutputBits == 48) {
    // Little-endian 16-bit samples: the high byte chooses the entry.
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
      // Bytes 6 and 7 form sample 3, and 3 mod 3 = 0 puts it in the red sub-table.
      const std::size_t channel = (i / 2) % 3;
      const std::uint8_t v = t[256 * channel + strip[i + 1]];
      strip[i] = v;
      strip[i + 1] = v;
    }
  } else {
    // Every other depth of 8 bits or more is mapped byte by byte through the grey sub-table.
    const std::uint8_t* grey = t + 768;
    for (std::size_t i = 0; i < bytes; ++i) strip[i] = grey[strip[i]];
  }
}

}  // namespace pw::isis
