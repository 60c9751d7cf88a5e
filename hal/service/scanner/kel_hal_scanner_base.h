// CKELHALScannerBase: one client's scanner object in the HAL service (LLD binding, connection, lock protocol, buffers).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "hal/kelhal.h"
#include "hal_scanner_parent.h"
#include "lld_interface.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/dylib/library.h"
#include "platform/sync/named_event.h"
#include "support/log/log_block.h"
#include "support/xml/msxml6_store_stl.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::hal {

class CKELHALScannerBase : public support::LogBlock {
 public:
  // In this order: the holder, the device path, the LLD file name, the
  // firmware-updater path, the own-scanner flag.
  CKELHALScannerBase(IHALScannerParent* holder, std::u16string device_path, std::u16string lld_file_name,
                     std::u16string firmware_updater_path, bool own_scanner);
  ~CKELHALScannerBase() override;
  CKELHALScannerBase(const CKELHALScannerBase&) = delete;
  CKELHALScannerBase& operator=(const CKELHALScannerBase&) = delete;

  // The four IKELHAL methods.
  virtual HRESULT raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout);
  virtual HRESULT raw_UnlockScanner(LONG* lpStatus);
  virtual HRESULT raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
  virtual HRESULT raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary);
  // Session, power and device events; the relay and the device thread come with
  // the service's notifications.
  virtual DWORD SessionStateChanged(DWORD event_code);
  virtual DWORD DeviceThreadProc();
  virtual HRESULT CreateInConsoleSession(const com::CLSID& clsid, const com::IID& iid, void** object);
  virtual bool IsFirmwareUpdateNeeded();
  virtual LONG GetClientProcessId();
  virtual DWORD GetClientSession();
  virtual IHALScannerParent* GetHolder();
  virtual bool IsCalibrationNeeded();
  virtual void EnableButtonPolling(bool enable);
  virtual bool ConnectScanner();
  virtual void DisconnectScanner();
  virtual bool StartDeviceThread();
  virtual void StopDeviceThread();
  virtual DWORD ReadDisableButtons(const std::u16string& model);
  virtual bool ReadExtendedSleepTime(const std::u16string& model, DWORD* max, DWORD* min);
  virtual bool IsPeriodDue(const std::u16string& event_name, DWORD total_minutes, DWORD period_minutes);
  virtual bool ConsumeNamedEvent(const std::u16string& event_name);
  virtual bool SignalNamedEvent(const std::u16string& event_name);

  // The name space in which this object's client files its buffers (0, the
  // default, is the process's own; the cross-process face sets the client's).
  void SetClientBufferSpace(std::uint64_t space) { client_space_ = space; }

  bool IsLocked() const { return locked_; }
  // What the object holds for its client: buffers code 20 keeps open, and the
  // bytes of the allocator code 16 made.
  std::size_t KeptBufferCount() const { return vbuffers_.size(); }
  std::uint64_t AllocatedBytes() const { return allocator_ != nullptr ? allocated_bytes_ : 0; }
  bool IsConnected() const { return connected_; }
  bool HasLld() const { return control_ != nullptr; }
  bool ButtonPollingEnabled() const { return button_polling_; }
  bool DeviceThreadRuns() const { return device_thread_.joinable(); }

 protected:
  // The own scanner's thread start and stop of its event handling.
  void StartOwnDeviceThread();
  void StopOwnDeviceThread();
  // Waits for the started event; a thread that does not answer is never
  // killed: the error is logged each minute and the wait goes on.
  void WaitForStarted();

  const char* FeatureLiteral() const override { return "CKELHALScannerBase Interface"; }

  // One LLD control call; the result document is freed whatever happens.
  bool CallLld(void* device, std::uint32_t code, const char16_t* text_in, BSTR* text_out, const void* bytes_in,
               std::size_t size_in, void* bytes_out, std::size_t* size_out, com::Bstr& result);
  // Whether a result document carries the LLD's "in use" error.
  bool ResultSaysInUse(const com::Bstr& result);
  bool UnlockAndClose();

  // The bodies of raw_Control and raw_Read, inside their traced calls.
  HRESULT DispatchControl(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
  HRESULT ReadIntoBlocks(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary);

  // Control codes with rules of their own.
  HRESULT ControlLldFamily(std::uint32_t cc, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
  HRESULT ControlPassThrough(BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
  HRESULT ControlOpen();
  HRESULT ControlClose();
  HRESULT ControlAllocateBlocks(BSTR strXMLIn, BSTR* strXMLOut);
  HRESULT ControlOpenVBuffer(BSTR strXMLIn);
  HRESULT ControlReleaseVBuffer(BSTR strXMLIn);
  HRESULT ControlClient(std::uint32_t cc, VARIANT* pvBufIn);
  HRESULT ControlExtractHelp(BSTR strXMLIn);

  IHALScannerParent* holder_;
  LONG client_process_id_ = 0;
  DWORD client_session_;
  bool locked_ = false;
  // Written by the module under its registry lock, read by the device thread.
  std::atomic<bool> button_polling_{true};
  std::recursive_mutex critical_section_;
  std::map<std::u16string, com::ComPtr<vbuffer::IVBuffer>> vbuffers_;
  dylib::Library lld_;
  LldControlFunction control_ = nullptr;
  LldReadFunction read_ = nullptr;
  bool connected_ = false;
  void* device_ = nullptr;
  std::u16string device_path_;
  std::u16string lld_file_name_;
  std::u16string firmware_updater_path_;
  bool own_scanner_;
  std::unique_ptr<support::MSXML6StoreSTL> meta_store_;
  std::unique_ptr<support::MSXML6StoreSTL> result_store_;
  com::ComPtr<vbuffer::IRasterBlocks> allocator_;
  std::uint64_t allocated_bytes_ = 0;
  // The client's buffers of the job being read, held from one Read to the next:
  // a buffer mapped afresh for each read faults in every one of its pages again.
  // The last two reads' are held, so that a client that encodes one set while
  // the service fills the other finds both still mapped.
  struct JobBuffers {
    com::ComPtr<vbuffer::IVBuffer> raster;
    com::ComPtr<vbuffer::IVBuffer> meta;
  };
  std::array<JobBuffers, 2> job_buffers_;
  std::uint64_t client_space_ = 0;
  std::thread device_thread_;
  platform::sync::NamedEvent stop_event_;
  platform::sync::NamedEvent started_event_;
  std::atomic<bool> running_{false};
};

}  // namespace pw::hal
