// CKELBaseLLD: the device object that Control and Read hand every device call to, and the driver's resource loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lld/lld_log_block.h"
#include "platform/com/bstr.h"
#include "platform/com/bstr_holder.h"
#include "platform/resources/resource_module.h"

namespace pw::lld {

// Resource numbers of the driver's XML documents.
inline constexpr std::uint32_t IDR_XML_SUPPORTED_SETTINGS = 110;
inline constexpr std::uint32_t IDR_XML_METADATA = 120;

// One open device handle. The exports guarantee that one call at a time works
// on an object; the model class fills in what the base leaves undone.
class CKELBaseLLD : public LldLogBlock {
 public:
  explicit CKELBaseLLD(std::u16string_view device_path);
  ~CKELBaseLLD() override;
  CKELBaseLLD(const CKELBaseLLD&) = delete;
  CKELBaseLLD& operator=(const CKELBaseLLD&) = delete;

  // A device control code (every code with the device flag except close).
  virtual std::uint32_t DoControlCode(std::uint32_t code, const char16_t* strIn, com::BSTR* pstrOut, void* pIn,
                                      std::size_t stSizeIn, void* pOut, std::size_t* pstOutBuffSize);
  // One read of image data.
  virtual std::uint32_t Read(std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut, com::BSTR* pstrMetaOut,
                             std::uint32_t* pdwBoundary);
  // The model's open (at the open code) and close.
  virtual std::uint32_t OpenScanner();
  virtual std::uint32_t CloseScanner();
  // The text of a result code as device calls report it.
  virtual std::u16string GetLastErrorString(std::uint32_t code);
  // At process detach: release what other processes wait for (the device
  // semaphore), without calling the engine, which is already finalised then.
  virtual void ReleaseAtProcessDetach();

  const std::u16string& DevicePath() const { return m_strDevicePath; }

  // A UTF-16 XML resource of the module: it must start with the byte-order
  // mark and hold whole UTF-16 units; the text after the mark, up to its first
  // NUL, becomes `out`. False (out unchanged) otherwise.
  static bool GetXMLfromResources(const platform::ResourceModule& module, std::uint32_t id, com::Bstr& out);
  // The same from this module's own resources.
  static bool GetXMLfromResources(std::uint32_t id, com::Bstr& out);

 protected:
  const char* FeatureLiteral() const override { return "KEL Base LLD"; }

  std::u16string m_strDevicePath;
};

// How Control makes the device object of a path at the open code. The model's
// library part sets it once when it is loaded; without one, open answers 0x8002.
using DeviceFactory = std::unique_ptr<CKELBaseLLD> (*)(std::u16string_view device_path);
void SetDeviceFactory(DeviceFactory factory);
std::unique_ptr<CKELBaseLLD> CreateDeviceObject(std::u16string_view device_path);

}  // namespace pw::lld
