// The outside interfaces' methods sit at the entries the outside classes give them: method n is entry n + 7.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hal/inproc/module_interfaces.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::hal::testing {
namespace {

using namespace vbuffer;  // NOLINT: the interfaces under test

// The 1-based entry of a virtual method in its interface's method table, read
// from the method pointer as this compiler's ABI lays it out (1 + byte offset).
template <typename Method>
std::size_t EntryOf(Method method) {
  // Two words, as the Itanium C++ ABI lays out a pointer to member function: for a virtual method,
  // pointer holds 1 plus the method's byte offset in the method table, and adjustment holds the
  // change applied to this.
  struct {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } raw;
  // A pointer to member function of any size other than two words has another layout, and the test
  // then fails to build rather than read the wrong bytes.
  static_assert(sizeof(raw) == sizeof(method));
  // Copying the bytes reads the pointer's two parts without casting one type to another.
  std::memcpy(&raw, &method, sizeof(raw));
  // Takes away the 1 and divides by the entry size: with 8-byte pointers, the eighth entry sits at
  // byte offset 56, so its pointer field is 57, and (57 - 1) / 8 + 1 gives 8. The adjustment is
  // not used. The result means an entry only for virtual methods, whose pointer field carries the
  // odd tag.
  return (raw.pointer - 1) / sizeof(void*) + 1;
}

// One row of the check: the name shown when the row fails, the entry measured from the method
// pointer, and the method's number that the entry is compared with.
struct Slot {
  const char* name;
  std::size_t entry;
  std::size_t method;  // its number among the methods after IDispatch's
};

// Entries 1 to 7 hold the three IUnknown methods and the four IDispatch methods, so each method
// counted after them must sit seven entries further on.
TEST(OutsideInterfaceSlots, EveryNumberedMethodSitsAtItsEntry) {
  // Only the listed methods are checked. A number missing from a run, such as IVBuffer's 4 or
  // IRasterBlocks' 2, belongs to a method this table leaves out, and a method that moves breaks
  // only its own row.
  const Slot slots[] = {
      {"IVBuffer::GetName", EntryOf(&IVBuffer::GetName), 1},
      {"IVBuffer::OpenBuffer", EntryOf(&IVBuffer::OpenBuffer), 2},
      {"IVBuffer::CreateBuffer", EntryOf(&IVBuffer::CreateBuffer), 3},
      {"IVBuffer::MapView", EntryOf(&IVBuffer::MapView), 5},
      {"IVBuffer::UnmapView", EntryOf(&IVBuffer::UnmapView), 6},
      {"IVBuffer::GetSize", EntryOf(&IVBuffer::GetSize), 7},
      {"IRasterBlocks::Allocate", EntryOf(&IRasterBlocks::Allocate), 1},
      {"IRasterBlocks::FirstBlock", EntryOf(&IRasterBlocks::FirstBlock), 3},
      {"IRasterBlocks::NextBlock", EntryOf(&IRasterBlocks::NextBlock), 4},
      {"IRasterBlocks::MapBlock", EntryOf(&IRasterBlocks::MapBlock), 6},
      {"IRasterBlocks::UnmapBlock", EntryOf(&IRasterBlocks::UnmapBlock), 7},
      {"IRasterBlocks::GetBuffer", EntryOf(&IRasterBlocks::GetBuffer), 8},
      {"IRasterBlocks::AttachBuffer", EntryOf(&IRasterBlocks::AttachBuffer), 9},
      {"IRasterBlocks::GetBlockSize", EntryOf(&IRasterBlocks::GetBlockSize), 10},
      {"IRasterBlocks::GetFilledSize", EntryOf(&IRasterBlocks::GetFilledSize), 11},
      {"IRasterBlocks::SetFilledSize", EntryOf(&IRasterBlocks::SetFilledSize), 12},
      {"IRasterBlocks::SetBoundary", EntryOf(&IRasterBlocks::SetBoundary), 14},
      {"IRasterBlocks::SetFrontBackground", EntryOf(&IRasterBlocks::SetFrontBackground), 17},
      {"IRasterBlocks::SetBackBackground", EntryOf(&IRasterBlocks::SetBackBackground), 20},
      {"IRasterBlockDescriptor::get_Compression", EntryOf(&IRasterBlockDescriptor::get_Compression), 1},
      {"IRasterBlockDescriptor::put_Compression", EntryOf(&IRasterBlockDescriptor::put_Compression), 2},
      {"IRasterBlockDescriptor::get_Pixels", EntryOf(&IRasterBlockDescriptor::get_Pixels), 3},
      {"IRasterBlockDescriptor::get_Interleave", EntryOf(&IRasterBlockDescriptor::get_Interleave), 5},
      {"IRasterBlockDescriptor::get_Alignment", EntryOf(&IRasterBlockDescriptor::get_Alignment), 7},
      {"IRasterBlockDescriptor::get_LineOrder", EntryOf(&IRasterBlockDescriptor::get_LineOrder), 9},
      {"IRasterBlockDescriptor::get_PixelOrder", EntryOf(&IRasterBlockDescriptor::get_PixelOrder), 11},
      {"IRasterBlockDescriptor::get_PixelGender", EntryOf(&IRasterBlockDescriptor::get_PixelGender), 13},
      {"IRasterBlockDescriptor::get_BitOrder", EntryOf(&IRasterBlockDescriptor::get_BitOrder), 15},
      {"IRasterBlockDescriptor::get_BytesPerLine", EntryOf(&IRasterBlockDescriptor::get_BytesPerLine), 17},
      {"IRasterBlockDescriptor::get_Page", EntryOf(&IRasterBlockDescriptor::get_Page), 19},
      {"IRasterBlockDescriptor::get_Image", EntryOf(&IRasterBlockDescriptor::get_Image), 21},
      {"IRasterBlockDescriptor::get_Side", EntryOf(&IRasterBlockDescriptor::get_Side), 23},
      {"IRasterBlockDescriptor::get_LineOffset", EntryOf(&IRasterBlockDescriptor::get_LineOffset), 25},
      {"IRasterBlockDescriptor::get_NumberOfLines", EntryOf(&IRasterBlockDescriptor::get_NumberOfLines), 27},
      {"IRasterBlockDescriptor::get_Left", EntryOf(&IRasterBlockDescriptor::get_Left), 29},
      {"IRasterBlockDescriptor::get_Top", EntryOf(&IRasterBlockDescriptor::get_Top), 31},
      {"IRasterBlockDescriptor::get_Width", EntryOf(&IRasterBlockDescriptor::get_Width), 33},
      {"IRasterBlockDescriptor::get_Length", EntryOf(&IRasterBlockDescriptor::get_Length), 35},
      {"IRasterBlockDescriptor::get_XResolution", EntryOf(&IRasterBlockDescriptor::get_XResolution), 37},
      {"IRasterBlockDescriptor::get_YResolution", EntryOf(&IRasterBlockDescriptor::get_YResolution), 39},
      {"IRasterBlockDescriptor::get_ErrorCode", EntryOf(&IRasterBlockDescriptor::get_ErrorCode), 41},
      {"IRasterBlockDescriptor::get_SessionBoundary", EntryOf(&IRasterBlockDescriptor::get_SessionBoundary), 43},
      {"IRasterBlockDescriptor::put_SessionBoundary", EntryOf(&IRasterBlockDescriptor::put_SessionBoundary), 44},
      {"IRasterBlockDescriptor::CopyFrom", EntryOf(&IRasterBlockDescriptor::CopyFrom), 46},
      {"IRasterBlockDescriptor::get_BitsPerPixel", EntryOf(&IRasterBlockDescriptor::get_BitsPerPixel), 47},
      {"IRasterBlockDescriptor::put_BitsPerPixel", EntryOf(&IRasterBlockDescriptor::put_BitsPerPixel), 48},
      {"IRasterBlockDescriptor::get_MetaData", EntryOf(&IRasterBlockDescriptor::get_MetaData), 49},
      {"IRasterBlockDescriptor::put_MetaData", EntryOf(&IRasterBlockDescriptor::put_MetaData), 50},
      {"IRasterBlockDescriptor::get_LinesPerSide", EntryOf(&IRasterBlockDescriptor::get_LinesPerSide), 51},
      {"IRasterBlockDescriptor::get_SideOrder", EntryOf(&IRasterBlockDescriptor::get_SideOrder), 53},
      {"IRasterBlockDescriptor::put_SideOrder", EntryOf(&IRasterBlockDescriptor::put_SideOrder), 54},
      {"IRasterBlockHeader::PutHeaderValue", EntryOf(&IRasterBlockHeader::PutHeaderValue), 1},
      {"IRasterBlockHeader::GetHeaderValue", EntryOf(&IRasterBlockHeader::GetHeaderValue), 2},
      {"IVBufferName::BufferName", EntryOf(&IVBufferName::BufferName), 11},
      {"IModuleConsumer::GetAbortFlag", EntryOf(&IModuleConsumer::GetAbortFlag), 7},
  };
  // EXPECT_EQ keeps going after a mismatch, so one run reports every misplaced method by name; for
  // example, IVBuffer::GetSize, method 7, must measure 14.
  for (const Slot& slot : slots) EXPECT_EQ(slot.entry, slot.method + 7) << slot.name;
}

}  // namespace
}  // namespace pw::hal::testing
