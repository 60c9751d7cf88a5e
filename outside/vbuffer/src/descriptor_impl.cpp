// Copying a descriptor from any implementation through its get methods, and the metadata text.
#include "descriptor_impl.h"

namespace pw::vbuffer {

// Reads every LONG property through other's get methods, so any descriptor implementation can be
// the source. The values gather in a zeroed local copy, and the record is overwritten only after
// all gets succeed. A failing get returns its HRESULT and leaves the record unchanged.
HRESULT DescriptorImpl::CopyFrom(IRasterBlockDescriptor* other) {
  if (other == nullptr) return com::E_POINTER;
  DescriptorRecord* record = Record();
  // Without a record to write, nothing is read from other.
  if (record == nullptr) return com::E_UNEXPECTED;
  DescriptorRecord copy{};
  using Get = HRESULT (IRasterBlockDescriptor::*)(LONG*);
  // Each entry pairs a get method with the record field it fills. A field left out of this table
  // is written as zero, because copy starts zeroed and replaces the whole record.
  const struct {
    Get get;
    std::int32_t DescriptorRecord::*field;
  } fields[] = {
      {&IRasterBlockDescriptor::get_Compression, &DescriptorRecord::compression},
      {&IRasterBlockDescriptor::get_Pixels, &DescriptorRecord::pixels},
      {&IRasterBlockDescriptor::get_Interleave, &DescriptorRecord::interleave},
      {&IRasterBlockDescriptor::get_Alignment, &DescriptorRecord::alignment},
      {&IRasterBlockDescriptor::get_LineOrder, &DescriptorRecord::line_order},
      {&IRasterBlockDescriptor::get_PixelOrder, &DescriptorRecord::pixel_order},
      {&IRasterBlockDescriptor::get_PixelGender, &DescriptorRecord::pixel_gender},
      {&IRasterBlockDescriptor::get_BitOrder, &DescriptorRecord::bit_order},
      {&IRasterBlockDescriptor::get_BytesPerLine, &DescriptorRecord::bytes_per_line},
      {&IRasterBlockDescriptor::get_Page, &DescriptorRecord::page},
      {&IRasterBlockDescriptor::get_Image, &DescriptorRecord::image},
      {&IRasterBlockDescriptor::get_Side, &DescriptorRecord::side},
      {&IRasterBlockDescriptor::get_LineOffset, &DescriptorRecord::line_offset},
      {&IRasterBlockDescriptor::get_NumberOfLines, &DescriptorRecord::number_of_lines},
      {&IRasterBlockDescriptor::get_Left, &DescriptorRecord::left},
      {&IRasterBlockDescriptor::get_Top, &DescriptorRecord::top},
      {&IRasterBlockDescriptor::get_Width, &DescriptorRecord::width},
      {&IRasterBlockDescriptor::get_Length, &DescriptorRecord::length},
      {&IRasterBlockDescriptor::get_XResolution, &DescriptorRecord::x_resolution},
      {&IRasterBlockDescriptor::get_YResolution, &DescriptorRecord::y_resolution},
      {&IRasterBlockDescriptor::get_ErrorCode, &DescriptorRecord::error_code},
      {&IRasterBlockDescriptor::get_SessionBoundary, &DescriptorRecord::session_boundary},
      {&IRasterBlockDescriptor::get_BitsPerPixel, &DescriptorRecord::bits_per_pixel},
      {&IRasterBlockDescriptor::get_LinesPerSide, &DescriptorRecord::lines_per_side},
      {&IRasterBlockDescriptor::get_SideOrder, &DescriptorRecord::side_order},
  };
  for (const auto& field : fields) {
    LONG value = 0;
    const HRESULT hr = (other->*field.get)(&value);
    if (com::FAILED(hr)) return hr;
    copy.*field.field = value;
  }
  *record = copy;
  com::Bstr text;
  // Metadata lives in this object rather than in the shared record. It is replaced only when
  // other's get succeeds; otherwise the old text stays and the copy still returns S_OK.
  if (com::SUCCEEDED(other->get_MetaData(text.Put()))) meta_data_ = std::move(text);
  return com::S_OK;
}

// The caller receives its own copy of the text through CopyTo, with any failure from CopyTo passed
// back.
HRESULT DescriptorImpl::get_MetaData(BSTR* value) {
  if (value == nullptr) return com::E_POINTER;
  return meta_data_.CopyTo(value);
}

// Replaces the stored text in this object only; the record is untouched, and this always returns
// S_OK.
HRESULT DescriptorImpl::put_MetaData(BSTR value) {
  meta_data_ = com::Bstr(value);
  return com::S_OK;
}

}  // namespace pw::vbuffer
