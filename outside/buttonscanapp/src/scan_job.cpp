// The commands of one button-scan job, in the order the module expects them.
#include "buttonscanapp/scan_job.h"

#include <cstring>
#include <memory>

#include "buttonscanapp/low_memory.h"
#include "platform/com/bstr.h"
#include "platform/com/task_memory.h"

namespace pw::buttonscanapp {

using namespace qppw5150;

namespace {

// The page-information record the module fills at each image's start.
constexpr std::size_t kPageInfoBytes = 9 * sizeof(std::int32_t);

// Copies SysStringLen units, so embedded zeros survive, then frees the string; null yields an
// empty text.
std::u16string TakeBstr(com::BSTR text) {
  std::u16string out = text != nullptr ? std::u16string(text, com::SysStringLen(text)) : std::u16string();
  com::SysFreeString(text);
  return out;
}

// The number of a "<model> #n" name; 0 for the model's own name.
std::int32_t FriendlyNumber(const std::u16string& name) {
  // "Pagewell #12" gives 12; "Pagewell #" or "Pagewell #1a" gives 0. The check before each digit
  // stops at six digits, at most 999999, so the number never overflows.
  const std::size_t hash = name.rfind(u" #");
  if (hash == std::u16string::npos) return 0;
  std::int32_t number = 0;
  for (std::size_t i = hash + 2; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9' || number > 99999) return 0;
    number = number * 10 + (name[i] - u'0');
  }
  return number;
}

}  // namespace

// Made per Select or Run and freed when it returns, so info_ is valid only inside those calls.
struct ScanJobMemory {
  explicit ScanJobMemory(bool guard)
      : info(sizeof(_QPSCANINFO), guard), text(64, guard), page_info(kPageInfoBytes, guard) {}
  LowMemory info, text, page_info;
};

ScanJob::ScanJob(IHardwareInterface& module, bool guard_pages) : module_(module), guard_pages_(guard_pages) {}

// A failed COM call counts as FAIL; otherwise the module's status is returned, and one it never
// wrote reads as OK.
std::uint32_t ScanJob::Command(_QPSCANCOMMAND cmd) {
  _QPSTATUS status = QPHARDWARE_STATUS_OK;
  if (module_.ScanCommand(cmd, info_, &status) != com::S_OK) return QPHARDWARE_STATUS_FAIL;
  return status;
}

bool ScanJob::Select(ModuleFacts& facts) {
  ScanJobMemory memory(guard_pages_);
  if (!memory.info.ok()) return false;
  info_ = reinterpret_cast<_QPSCANINFO*>(memory.info.data());
  // Select starts from a zeroed record rather than the module's defaults.
  std::memset(info_, 0, sizeof *info_);
  com::BSTR text = nullptr;
  if (module_.get_FriendlyName(&text) != com::S_OK) return false;
  // The first answer is replaced at the selection below.
  facts.selected = TakeBstr(text);
  if (module_.IsInstalled(&facts.installed) != com::S_OK) return false;
  // After this command the module answers FriendlyName with its list of names joined by ':'; its
  // status is ignored.
  Command(QPSCAN_PUT_LIST_IN_FRIENDLY_NAME);
  if (module_.get_FriendlyName(&text) != com::S_OK) return false;
  facts.friendly_names = TakeBstr(text);
  // The first name up to ':'; without a ':' the whole list is one name.
  facts.selected = facts.friendly_names.substr(0, facts.friendly_names.find(u':'));
  info_->Value = FriendlyNumber(facts.selected);
  Command(QPSCAN_SET_FRIENDLY_NUMBER);
  // Installation is asked again after selecting, and only the value 1 counts as attached.
  if (module_.IsInstalled(&facts.installed) != com::S_OK) return false;
  info_ = nullptr;
  return facts.installed == 1;
}

std::uint32_t ScanJob::Run(const std::string& channel, const PageSink& sink) {
  ScanJobMemory memory(guard_pages_);
  if (!memory.info.ok() || !memory.text.ok() || !memory.page_info.ok()) return QPHARDWARE_STATUS_OUT_OF_MEMORY;
  _QPSCANINFO* defaults = nullptr;
  if (module_.GetDefaults(&defaults) != com::S_OK) return QPHARDWARE_STATUS_FAIL;
  info_ = reinterpret_cast<_QPSCANINFO*>(memory.info.data());
  // The module's defaults are copied into low memory and its own copy freed; the job then changes
  // only the source and the mode.
  std::memcpy(info_, defaults, sizeof *info_);
  com::CoTaskMemFree(defaults);
  // A press scans the feeder's stack in grey.
  info_->ScanHardware = QPSCANHRDW_ADF;
  info_->DataType = QPSCANMODE_GREY;

  // A channel of 64 bytes or more does not fit the text mapping with its zero, so Run fails before
  // any command.
  if (!memory.text.SetText(channel)) return QPHARDWARE_STATUS_FAIL;
  info_->Value = memory.text.value();
  Command(QPSCAN_CUSTOMIZE_EVENT);
  // The customise status is ignored, and Value is cleared so that INITIALIZE does not receive the
  // text's address.
  info_->Value = 0;
  std::uint32_t status = Command(QPSCAN_INITIALIZE);
  if (status == QPHARDWARE_STATUS_OK) {
    std::int32_t written = 0;
    // CONFIG goes through Scan; when it fails, a nonzero written count is taken as the status,
    // otherwise the HRESULT itself.
    const HRESULT configured = module_.Scan(QPSCAN_CONFIG, info_, 0, nullptr, &written);
    if (configured != com::S_OK) status = static_cast<std::uint32_t>(written != 0 ? written : configured);
  }
  if (status == QPHARDWARE_STATUS_OK) {
    // The start step writes the page-information record through Value.
    info_->TPA = static_cast<std::int32_t>(kPageInfoBytes);
    info_->Value = memory.page_info.value();
    status = Images(sink);
  }
  // UNINITIALIZE is sent even when INITIALIZE, CONFIG or an image failed. The first failure wins;
  // otherwise its answer counts only when IsQpError holds for it.
  const std::uint32_t closed = Command(QPSCAN_UNINITIALIZE);
  info_ = nullptr;
  return status != QPHARDWARE_STATUS_OK ? status : (IsQpError(closed) ? closed : QPHARDWARE_STATUS_OK);
}

std::uint32_t ScanJob::Images(const PageSink& sink) {
  // The module's MaxBufferSize, or 64000 bytes when it gave none.
  LowMemory buffer(static_cast<std::size_t>(info_->MaxBufferSize > 0 ? info_->MaxBufferSize : 64000), guard_pages_);
  if (!buffer.ok()) return QPHARDWARE_STATUS_OUT_OF_MEMORY;
  const auto size = static_cast<std::int32_t>(buffer.size());
  // The record's address is kept because FINISH uses Value as its answer, and each START needs the
  // address back.
  const std::int32_t page_info = info_->Value;
  std::int32_t sheet = 0;
  bool back_taken = true;  // the current sheet's back has come (or there is no sheet yet)
  // Never more images than a full feeder holds on both sides.
  for (int image = 0; image < 2 * 500; ++image) {
    info_->Value = page_info;
    Page page;
    std::int32_t written = 0;
    HRESULT hr = module_.Scan(QPSCAN_START, info_, size, buffer.data(), &written);
    if (hr != com::S_OK) return static_cast<std::uint32_t>(hr);
    page.number = info_->PagesScanned;
    page.side = info_->ActiveSide;
    // A front starts a sheet; so does a back that follows another back.
    if (page.side == 0 || back_taken) ++sheet;
    back_taken = page.side != 0;
    page.sheet = sheet;
    page.x_dpi = info_->Xresolution;
    page.y_dpi = info_->Yresolution;
    page.width = info_->WidthPixels;
    page.lines = info_->Lines;
    page.pixel_bits = info_->PixelBits;
    page.stride = info_->WidthBytes;
    // START's bytes are the first chunk; SCAN refills the same buffer until it writes 0.
    while (written > 0) {
      page.bytes.insert(page.bytes.end(), buffer.data(), buffer.data() + written);
      hr = module_.Scan(QPSCAN_SCAN, info_, size, buffer.data(), &written);
      if (hr != com::S_OK) return static_cast<std::uint32_t>(hr);
    }
    info_->Value = 0;
    hr = module_.Scan(QPSCAN_FINISH, info_, size, buffer.data(), &written);
    if (hr != com::S_OK) return static_cast<std::uint32_t>(hr);
    // The page reaches the sink only after FINISH succeeded.
    if (sink) sink(std::move(page));
    // Any other Value goes on with the next image.
    if (info_->Value == 1) return QPHARDWARE_STATUS_OK;  // the job ended cleanly
  }
  // A job that has not ended after 1000 images is reported as failed.
  return QPHARDWARE_STATUS_FAIL;
}

}  // namespace pw::buttonscanapp
