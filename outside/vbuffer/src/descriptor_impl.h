// The descriptor's properties over a record that lives wherever the implementing class keeps it.
#pragma once

#include "platform/com/bstr_holder.h"
#include "platform/com/object.h"
#include "vbuffer/raster_layout.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::vbuffer {

// Each use defines a getter and a setter for one LONG field of the record that Record() returns.
// The getter checks its out-pointer before the record, so a null pointer gives E_POINTER even when
// no block is current. Both return E_UNEXPECTED when Record() is null. The record is fetched again
// on every call, so a raster-block walker reads and writes whichever block is current at that
// moment.
#define PW_RBD_ACCESS(Name, field)                                   \
  HRESULT get_##Name(LONG* value) override {                         \
    DescriptorRecord* record = Record();                             \
    if (value == nullptr) return com::E_POINTER;                     \
    if (record == nullptr) return com::E_UNEXPECTED;                 \
    *value = record->field;                                          \
    return com::S_OK;                                                \
  }                                                                  \
  HRESULT put_##Name(LONG value) override {                          \
    DescriptorRecord* record = Record();                             \
    if (record == nullptr) return com::E_UNEXPECTED;                 \
    record->field = value;                                           \
    return com::S_OK;                                                \
  }

// Base: DispatchNotImplemented<IRasterBlockDescriptor>. Record() is null when
// there is nothing to describe (no current block).
class DescriptorImpl : public com::DispatchNotImplemented<IRasterBlockDescriptor> {
 public:
  // Each property name maps to one DescriptorRecord field. Adding a property takes a field in the
  // record and a line here, because the macro is undefined after the class.
  PW_RBD_ACCESS(Compression, compression)
  PW_RBD_ACCESS(Pixels, pixels)
  PW_RBD_ACCESS(Interleave, interleave)
  PW_RBD_ACCESS(Alignment, alignment)
  PW_RBD_ACCESS(LineOrder, line_order)
  PW_RBD_ACCESS(PixelOrder, pixel_order)
  PW_RBD_ACCESS(PixelGender, pixel_gender)
  PW_RBD_ACCESS(BitOrder, bit_order)
  PW_RBD_ACCESS(BytesPerLine, bytes_per_line)
  PW_RBD_ACCESS(Page, page)
  PW_RBD_ACCESS(Image, image)
  PW_RBD_ACCESS(Side, side)
  PW_RBD_ACCESS(LineOffset, line_offset)
  PW_RBD_ACCESS(NumberOfLines, number_of_lines)
  PW_RBD_ACCESS(Left, left)
  PW_RBD_ACCESS(Top, top)
  PW_RBD_ACCESS(Width, width)
  PW_RBD_ACCESS(Length, length)
  PW_RBD_ACCESS(XResolution, x_resolution)
  PW_RBD_ACCESS(YResolution, y_resolution)
  PW_RBD_ACCESS(ErrorCode, error_code)
  PW_RBD_ACCESS(SessionBoundary, session_boundary)
  PW_RBD_ACCESS(BitsPerPixel, bits_per_pixel)
  PW_RBD_ACCESS(LinesPerSide, lines_per_side)
  PW_RBD_ACCESS(SideOrder, side_order)

  HRESULT CopyFrom(IRasterBlockDescriptor* other) override;
  HRESULT get_MetaData(BSTR* value) override;
  HRESULT put_MetaData(BSTR value) override;

 protected:
  // Protected, so the object is destroyed through the COM class that derives from it and not by
  // deleting a DescriptorImpl pointer.
  ~DescriptorImpl() = default;
  // DescriptorObject returns its own member. RasterBlocksObject returns the descriptor inside the
  // current block of the shared buffer, or null when no block is current.
  virtual DescriptorRecord* Record() = 0;

 private:
  // Held in the object itself, outside DescriptorRecord, so it is not part of the record a block
  // stores in the buffer.
  com::Bstr meta_data_;
};

#undef PW_RBD_ACCESS

}  // namespace pw::vbuffer
