// CPW5150_Scanner: the Scanner_PW5150 coclass, answering IHardwareInterface from the model's values and the dispatcher.
#pragma once

#include "platform/com/aggregatable.h"
#include "qp4kelhal.h"
#include "qppw5150/hardware_interface.h"

namespace pw::qppw5150 {

// Apartment-threaded: calls reach an object on its creating thread one at a time.
class CPW5150_Scanner : public com::AggregatableObject<IHardwareInterface>, public CQP4KELHAL {
 public:
  explicit CPW5150_Scanner(com::IUnknown* outer);
  ~CPW5150_Scanner() override;

  HRESULT get_HasISISSupport(std::int32_t* pVal) override;
  HRESULT get_FriendlyName(BSTR* pVal) override;
  HRESULT get_ISISDriverName(BSTR* pVal) override;
  HRESULT IsInstalled(std::int32_t* Status) override;
  HRESULT get_EventCount(std::int16_t* pVal) override;
  HRESULT get_EventNames(BSTR* pVal) override;
  HRESULT get_SupportedResolutions(BSTR* pVal) override;
  HRESULT GetPresentation(std::uint32_t index, IPicture** picon) override;
  HRESULT GetInterface(GUID* pVal) override;
  HRESULT GetDefaults(_QPSCANINFO** pVal) override;
  HRESULT ScanCommand(_QPSCANCOMMAND cmd, _QPSCANINFO* pinfo, _QPSTATUS* Status) override;
  HRESULT Scan(_QPSCANCOMMAND cmd, _QPSCANINFO* pinfo, std::int32_t size, std::uint8_t* pBuf,
               std::int32_t* written) override;
  HRESULT GetLastError(std::int32_t* error, BSTR* errormsg) override;
  HRESULT get_HasMFButton(std::int32_t* pVal) override;
  HRESULT get_SupportedImageCaps(BSTR* pVal) override;
  HRESULT get_ShortName(BSTR* pVal) override;
  HRESULT GetDevicePoperties(GUID* guid) override;

  // The PW5150's command object is the wrap with its own tone tables.
  std::uint32_t OnInitialize(_QPSCANINFO* info) override;
};

}  // namespace pw::qppw5150
