// What the HAL's Read benchmarks share: a block's metadata document and the client's raster and metadata buffers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::bench {

// The metadata document of one read of `block_size` bytes (RGB lines of 5100 bytes).
inline std::u16string HalReadMetadata(std::int64_t block_size) {
  const std::string lines = std::to_string(block_size / 5100);
  return u"<Result><Format><Compression>None</Compression><Pixels>RGB</Pixels><Interleave>Pixel</Interleave>"
         u"<Alignment>1</Alignment><LineOrder>TopDown</LineOrder><PixelOrder>LeftRight</PixelOrder>"
         u"<PixelGender>BlackIsZero</PixelGender><BitOrder>MSBFirst</BitOrder><BytesPerLine>5100</BytesPerLine>"
         u"<BitsPerPixel>24</BitsPerPixel></Format><Address><Page>1</Page><Image>1</Image><Side>Front</Side>"
         u"<ScanMode>Simplex</ScanMode><LineOffset>0</LineOffset><NumberOfLines>" +
         std::u16string(lines.begin(), lines.end()) +
         u"</NumberOfLines><ImageFromTheStream>0</ImageFromTheStream></Address><ImageDimensions><Left>0</Left>"
         u"<Top>0</Top><Width>1700</Width><Length>3300</Length></ImageDimensions><Resolutions><X>200</X><Y>200</Y>"
         u"</Resolutions></Result>";
}

// A client's raster blocks in a buffer of their own and a metadata buffer, by name.
struct HalReadBuffers {
  HalReadBuffers(std::int64_t block_size, std::int32_t block_count) {
    blocks.CreateInstance(vbuffer::kClsidRasterBlocks);
    blocks->Allocate(block_size, block_count);
    com::ComPtr<com::IUnknown> unknown;
    blocks->GetBuffer(unknown.Put());
    com::ComPtr<vbuffer::IVBuffer> raster;
    raster.QueryFrom(unknown.Get());
    raster->GetName(raster_name.Put());
    meta.CreateInstance(vbuffer::kClsidVBuffer);
    meta->CreateBuffer(com::Bstr(u"Meta").Get());
    meta->GetName(meta_name.Put());
  }
  com::ComPtr<vbuffer::IRasterBlocks> blocks;
  com::ComPtr<vbuffer::IVBuffer> meta;
  com::Bstr raster_name;
  com::Bstr meta_name;
};

}  // namespace pw::bench
