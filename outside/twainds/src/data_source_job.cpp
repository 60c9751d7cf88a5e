// The data source's job: enabling, announcing each image, its information, memory transfers and the pending count.
#include <algorithm>
#include <cstring>

#include "data_source.h"
#include "engine_feed.h"
#include "platform/sync/thread_message.h"
#include "scripted_feed.h"

namespace pw::twainds {

using namespace twain;

namespace {

// Turns a FIX32 into a 16.16 integer. For example, Whole 2 with Frac 32768 gives 163840, which is
// 2.5, and Whole -1 with Frac 32768 gives -32768, which is -0.5.
std::int64_t Fix32Of(const TW_FIX32& f) { return static_cast<std::int64_t>(f.Whole) * 65536 + f.Frac; }

}  // namespace

// Reads the capability values as they stand when the job starts. A capability that cannot be found
// leaves the JobSettings default in place.
JobSettings DataSource::Settings() {
  JobSettings s;
  if (const auto* c = caps_.Find(ICAP_PIXELTYPE)) s.pixel_type = static_cast<std::uint16_t>(c->current);
  if (const auto* c = caps_.Find(ICAP_XRESOLUTION)) {
    // Uses the low 16 bits of the raw item, the same bits ImageInfo reports as the resolution's
    // whole part. Any fraction is dropped.
    s.dpi = static_cast<std::uint16_t>(static_cast<std::int16_t>(c->current & 0xFFFF));
  }
  if (const auto* c = caps_.Find(CAP_FEEDERENABLED)) s.feeder = (c->current & 0xFFFF) != 0;
  if (const auto* c = caps_.Find(CAP_DUPLEXENABLED)) s.duplex = (c->current & 0xFFFF) != 0;
  if (const auto* c = caps_.Find(ICAP_THRESHOLD)) {
    // Keeps the whole part of the 16.16 value and clamps it to 0..255. For example, 128.5 becomes
    // 128, -3 becomes 0 and 300 becomes 255.
    s.threshold = static_cast<std::uint16_t>(std::clamp<std::int64_t>(Fix32Value(c->current) >> 16, 0, 255));
  }
  s.left = Fix32Of(frame_.Left);
  s.top = Fix32Of(frame_.Top);
  s.right = Fix32Of(frame_.Right);
  s.bottom = Fix32Of(frame_.Bottom);
  return s;
}

// Without stored entry points no announcement reaches the application. The identity is passed as a
// local copy, so the callee never gets a pointer to application_.
void DataSource::Callback(TW_UINT16 message) {
  if (entry_ && entry_->DSM_Entry != nullptr) {
    TW_IDENTITY application = application_;
    entry_->DSM_Entry(&self_, &application, DG_CONTROL, DAT_NULL, message, nullptr);
  }
}

void DataSource::FetchNext() {
  SourcePage page;
  std::uint16_t condition = 0;
  // The feed is asked for its page outside page_mutex_. Only the result is published under the
  // lock.
  const bool got = feed_ != nullptr && feed_->Next(&page, &condition);
  std::lock_guard<std::mutex> guard(page_mutex_);
  if (got) {
    page_ = std::move(page);
  } else {
    page_.reset();
  }
  // A feed that ends with condition 0 is a plain end of job. A nonzero condition is kept to
  // explain why the job ended early.
  page_condition_ = got ? 0 : condition;
  rows_sent_ = 0;
  // Setting fetched_ and notifying wakes ImageInfo and MemoryTransfer, which wait for it.
  fetched_ = true;
  page_ready_.notify_all();
}

void DataSource::Announce() {
  switch (mode_) {
    // In this mode the page is fetched and the application called back synchronously, before
    // MSG_ENABLEDS returns.
    case XferReadyMode::InsideEnable:
      FetchNext();
      Callback(MSG_XFERREADY);
      break;
    case XferReadyMode::ScanThread:
      announcer_ = std::thread([this] {
        FetchNext();
        Callback(MSG_XFERREADY);
      });
      break;
    case XferReadyMode::PostedMessage:
      // The queue is copied into the thread. StartJob sets enabling_thread_ before calling
      // Announce, so it is never empty here. ProcessEvent later turns the posted message into
      // MSG_XFERREADY.
      announcer_ = std::thread([this, queue = *enabling_thread_] {
        FetchNext();
        platform::sync::PostThreadMessage(queue, {kXferReadyWindowMessage, 0, 0});
      });
      break;
    // The page is fetched but never announced.
    case XferReadyMode::Never:
      announcer_ = std::thread([this] { FetchNext(); });
      break;
  }
}

bool DataSource::StartJob() {
  // Assigning to a std::thread that is still joinable terminates the process. StopJob joins the
  // old announcer before Announce creates a new one.
  StopJob();
  if (scripted_) {
    feed_ = std::make_unique<ScriptedFeed>(script_images_);
  } else {
    feed_ = MakeEngineFeed(engine_library_, device_address_);
  }
  // If the feed is missing, or Start leaves the condition unchanged, TWCC_BUMMER is the condition
  // reported.
  std::uint16_t condition = TWCC_BUMMER;
  if (feed_ == nullptr || !feed_->Start(Settings(), &condition)) {
    feed_.reset();
    Fail(condition);
    return false;
  }
  {
    // The page state is cleared before Announce starts the thread that fills it in.
    std::lock_guard<std::mutex> guard(page_mutex_);
    fetched_ = false;
    page_.reset();
    page_condition_ = 0;
    rows_sent_ = 0;
  }
  enabling_thread_ = platform::sync::ThreadMessageQueue::Current();
  Announce();
  return true;
}

void DataSource::StopJob() {
  if (feed_ != nullptr) feed_->Stop();
  // The announcer thread calls feed_->Next, so the feed is reset only after that thread has been
  // joined.
  if (announcer_.joinable()) announcer_.join();
  feed_.reset();
  std::lock_guard<std::mutex> guard(page_mutex_);
  page_.reset();
  fetched_ = false;
}

TW_UINT16 DataSource::UserInterface(TW_UINT16 message, TW_MEMREF) {
  switch (message) {
    // When StartJob fails it has already stored its condition through Fail.
    case MSG_ENABLEDS: return StartJob() ? TWRC_SUCCESS : TWRC_FAILURE;
    case MSG_DISABLEDS: StopJob(); return TWRC_SUCCESS;
    default:
      // The model's own control messages (scan direction, raw format, descreen) are taken as given.
      return message >= 0x8000 ? TWRC_SUCCESS : Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DataSource::PendingTransfers(TW_UINT16 message, TW_PENDINGXFERS* pending) {
  pending->EOJ = 0;
  // A reset stops the feed and drops the current page but keeps feed_, and reports no pending
  // transfers.
  if (message == MSG_RESET) {
    if (feed_ != nullptr) feed_->Stop();
    if (announcer_.joinable()) announcer_.join();
    std::lock_guard<std::mutex> guard(page_mutex_);
    page_.reset();
    page_condition_ = 0;
    pending->Count = 0;
    return TWRC_SUCCESS;
  }
  if (message != MSG_ENDXFER) return Fail(TWCC_BADPROTOCOL);
  // The announcer's fetch must finish before the next page is fetched over it.
  if (announcer_.joinable()) announcer_.join();
  if (feed_ == nullptr) {
    pending->Count = 0;
    return TWRC_SUCCESS;
  }
  FetchNext();
  std::lock_guard<std::mutex> guard(page_mutex_);
  // The count is only ever 0 or 1. A job that ended with a condition still reports 1, so the
  // application asks again and sees that condition from ImageInfo.
  pending->Count = page_ || page_condition_ != 0 ? 1 : 0;
  return TWRC_SUCCESS;
}

TW_UINT16 DataSource::ImageInfo(TW_IMAGEINFO* info) {
  std::unique_lock<std::mutex> lock(page_mutex_);
  if (feed_ == nullptr) return Fail(TWCC_SEQERROR);
  // Blocks until the announcer or PendingTransfers has published a page or the end of the job.
  page_ready_.wait(lock, [this] { return fetched_; });
  if (!page_) return Fail(page_condition_ != 0 ? page_condition_ : TWCC_SEQERROR);
  // 300 dpi is reported only when ICAP_XRESOLUTION cannot be found. Otherwise its low 16 bits are
  // used for both axes.
  const std::int64_t dpi = 300;
  std::memset(info, 0, sizeof *info);
  info->XResolution = {static_cast<TW_INT16>(dpi), 0};
  info->YResolution = {static_cast<TW_INT16>(dpi), 0};
  if (const auto* c = caps_.Find(ICAP_XRESOLUTION)) {
    info->XResolution = {static_cast<TW_INT16>(c->current & 0xFFFF), 0};
    info->YResolution = info->XResolution;
  }
  info->ImageWidth = page_->width;
  info->ImageLength = page_->length;
  info->SamplesPerPixel = page_->pixel_type == TWPT_RGB ? 3 : 1;
  for (int i = 0; i < info->SamplesPerPixel; ++i) {
    // The bits are split evenly across samples. For example, 24-bit RGB gives 8 bits per sample,
    // and 8-bit gray gives 8.
    info->BitsPerSample[i] = static_cast<TW_INT16>(page_->bits_per_pixel / info->SamplesPerPixel);
  }
  info->BitsPerPixel = page_->bits_per_pixel;
  info->PixelType = page_->pixel_type;
  info->Compression = page_->compression;
  return TWRC_SUCCESS;
}

TW_UINT16 DataSource::MemoryTransfer(TW_IMAGEMEMXFER* xfer) {
  std::unique_lock<std::mutex> lock(page_mutex_);
  if (feed_ == nullptr) return Fail(TWCC_SEQERROR);
  page_ready_.wait(lock, [this] { return fetched_; });
  if (!page_) return Fail(page_condition_ != 0 ? page_condition_ : TWCC_SEQERROR);
  if ((xfer->Memory.Flags & TWMF_POINTER) == 0 || xfer->Memory.TheMem == nullptr) return Fail(TWCC_BADVALUE);
  const std::uint32_t row_bytes = page_->RowBytes();
  // Counts the whole rows that fit in the buffer. For example, 65536 bytes with 7650 bytes per row
  // holds 8 rows. A zero row size, or a buffer smaller than one row, fails with TWCC_BADVALUE.
  const std::uint32_t fit = row_bytes == 0 ? 0 : xfer->Memory.Length / row_bytes;
  const auto rows_total = static_cast<std::uint32_t>(page_->length);
  if (fit == 0) return Fail(TWCC_BADVALUE);
  // Sends whatever rows are left, capped by what fits. YOffset reports how many rows were already
  // sent.
  const std::uint32_t rows = std::min(fit, rows_total - rows_sent_);
  std::memcpy(xfer->Memory.TheMem, page_->rows.data() + static_cast<std::size_t>(rows_sent_) * row_bytes,
              static_cast<std::size_t>(rows) * row_bytes);
  xfer->Compression = page_->compression;
  xfer->BytesPerRow = row_bytes;
  xfer->Columns = static_cast<TW_UINT32>(page_->width);
  xfer->Rows = rows;
  xfer->XOffset = 0;
  xfer->YOffset = rows_sent_;
  // The page's overstate is added to the number of bytes actually copied.
  xfer->BytesWritten = rows * row_bytes + page_->overstate;
  rows_sent_ += rows;
  // TWRC_XFERDONE comes once every row of the page has been sent.
  return rows_sent_ >= rows_total ? TWRC_XFERDONE : TWRC_SUCCESS;
}

TW_UINT16 DataSource::PageInfo(TW_EXTIMAGEINFO* block) {
  std::lock_guard<std::mutex> guard(page_mutex_);
  if (!page_) return Fail(TWCC_SEQERROR);
  // Fills in at most 8 entries. Each answer is a single TWTY_UINT32 item.
  const std::uint32_t count = std::min<std::uint32_t>(block->NumInfos, 8);
  for (std::uint32_t i = 0; i < count; ++i) {
    TW_INFO& info = block->Info[i];
    info.ItemType = TWTY_UINT32;
    info.NumItems = 1;
    info.ReturnCode = TWRC_SUCCESS;
    switch (info.InfoID) {
      case TWEI_DOCUMENTNUMBER:
      case TWEI_PAPERCOUNT: info.Item = page_->document; break;
      case TWEI_PAGENUMBER: info.Item = page_->page; break;
      case TWEI_PAGESIDE: info.Item = page_->side; break;
      case TWEI_FRAMENUMBER:
      case TWEI_CHAPTERNUMBER: info.Item = 1; break;
      case TWEI_PIXELFLAVOR: info.Item = TWPF_CHOCOLATE; break;
      default: info.Item = 0; info.ReturnCode = 8; break;  // TWRC_INFONOTSUPPORTED
    }
  }
  return TWRC_SUCCESS;
}

// Only posted-message mode claims events, and only the window message its announcer posted. Every
// other event is passed back as not belonging to the source.
TW_UINT16 DataSource::ProcessEvent(TW_EVENT* event) {
  const auto* message = static_cast<const platform::sync::ThreadMessage*>(event->pEvent);
  if (mode_ == XferReadyMode::PostedMessage && message != nullptr && message->message == kXferReadyWindowMessage) {
    event->TWMessage = MSG_XFERREADY;
    return TWRC_DSEVENT;
  }
  event->TWMessage = MSG_NULL;
  return TWRC_NOTDSEVENT;
}

}  // namespace pw::twainds
