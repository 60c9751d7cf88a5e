// CKELHALScannerInProc: the in-process HAL's state and logic, forwarding IKELHAL to the HAL service's scanner object.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "hal/inproc/module_interfaces.h"
#include "hal/kelhal.h"
#include "platform/com/com_ptr.h"
#include "support/log/log_block.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::hal {

class CKELHALScannerInProc : public support::LogBlock {
 public:
  CKELHALScannerInProc();
  ~CKELHALScannerInProc() override;
  CKELHALScannerInProc(const CKELHALScannerInProc&) = delete;
  CKELHALScannerInProc& operator=(const CKELHALScannerInProc&) = delete;

  // The object's own IKELModule (null here; the COM object answers its own).
  virtual IKELModule* GetModuleInterface() { return nullptr; }

  // IKELHAL.
  virtual HRESULT raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout);
  virtual HRESULT raw_UnlockScanner(LONG* lpStatus);
  virtual HRESULT raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary);
  virtual HRESULT raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
  // IKELModule.
  virtual HRESULT Configure(com::IUnknown* modPrecursor, com::IUnknown* host, BSTR strSettings);
  virtual HRESULT Produce(com::IUnknown* plData);
  // IKELMemMgr.
  virtual HRESULT CreateMMFile(BSTR strName, LONG lReqSize);
  virtual HRESULT ReleaseMMFile(BSTR strName);
  // IKELUIModule.
  virtual HRESULT raw_DLLPath(BSTR* strDLLPath);

  // Sends a code through the object's own Control with empty buffers; drops any output text.
  HRESULT SendHALControl(std::uint32_t control_code, const char16_t* xml_in);

 protected:
  const char* FeatureLiteral() const override { return "CKELHALScannerInProc Interface"; }

  // The error line of a forward the service failed.
  void LogServiceFailure(const char* method, HRESULT hr);
  // Code 14: parse the HAL_CLSID document, open the service once, forward.
  HRESULT OpenService(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
  // Hands the record of the metadata buffer to the payload's block.
  void HandOverMetadata(vbuffer::IRasterBlocks* payload, vbuffer::IRasterBlockDescriptor* descriptor);

  std::mutex critical_section_;
  bool locked_ = false;
  com::ComPtr<IKELHAL> service_;
  com::ComPtr<vbuffer::IVBuffer> meta_buffer_;
  com::ComPtr<IModuleConsumer> consumer_;
  com::CLSID service_clsid_{};
  std::u16string ui_file_name_;
};

}  // namespace pw::hal
