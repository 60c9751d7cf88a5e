// The engine backend: the scan client's batch on a thread of its own, its pages handed over one side at a time.
#include "engine_feed.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "driver_session.h"
#include "platform/dylib/module.h"
#include "platform/dylib/search_path.h"
#include "engine_binding.h"
#include "platform/twain/twain.h"
#include "scan_session.h"

namespace pw::twainds {

using namespace twain;

namespace {

constexpr std::uint16_t kConditionSkew = 0x8000;

struct ErrorCondition {
  std::uint32_t error;
  std::uint16_t condition;
};

// The engine errors of the simulator's faults, as the conditions the module maps to statuses.
constexpr ErrorCondition kErrorConditions[] = {
    {2004, TWCC_CHECKDEVICEONLINE},  // the scanner does not answer (unplugged)
    {2006, TWCC_LOWMEMORY},
    {2013, TWCC_PAPERJAM},
    {2014, TWCC_INTERLOCK},          // cover open
    {2015, TWCC_NOMEDIA},
    {2027, TWCC_PAPERDOUBLEFEED},
    {3101, TWCC_PAPERDOUBLEFEED},
    {2033, kConditionSkew},
};

constexpr const char* kEngineFileName = "libPW5150.so";

// The engine of this width: the control's path, else the first search folder
// that holds it, else the one in this module's folder (installed), else the
// one of the build tree this module lies in (a path relative to the module, so
// that no build folder is written into an installed file).
std::string EngineLibrary(const std::string& configured) {
  if (!configured.empty()) return configured;
  const std::filesystem::path here = dylib::CurrentModule().path.parent_path();
  std::vector<std::filesystem::path> candidates;
  for (const std::filesystem::path& folder : dylib::SearchFolders()) candidates.push_back(folder / kEngineFileName);
  candidates.push_back(here / kEngineFileName);
  candidates.push_back((here / PW5150_ENGINE_FROM_MODULE).lexically_normal());
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return candidates.back().string();
}

// The first scanner the engine finds attached, when no address was configured.
std::string FirstDevice(const scan::EngineExports& engine) {
  pw5150::DeviceListEntry* raw = nullptr;
  std::uint32_t count = 0;
  if (engine.GetDeviceList(&raw, &count, pw5150::kDeviceListAttached) == 0 || raw == nullptr) return {};
  std::string address;
  if (count > 0) address.assign(raw[0].address, strnlen(raw[0].address, sizeof raw[0].address));
  engine.DestroyDeviceList(raw);
  return address;
}

// 16.16 inches as 1/300 inch.
std::uint32_t Hundredths300(std::int64_t fixed_inches) {
  return fixed_inches <= 0 ? 0 : static_cast<std::uint32_t>(fixed_inches * 300 / 65536);
}

class EngineFeed : public PageFeed {
 public:
  EngineFeed(std::string library, std::string address) : library_(std::move(library)), address_(std::move(address)) {}
  ~EngineFeed() override { Stop(); }

  bool Start(const JobSettings& settings, std::uint16_t* condition) override {
    try {
      binding_ = std::make_unique<scan::EngineBinding>(EngineLibrary(library_));
      driver_ = std::make_unique<scan::DriverSession>(binding_->calls());
      const std::string address = address_.empty() ? FirstDevice(binding_->calls()) : address_;
      if (address.empty()) throw std::runtime_error("no scanner attached");
      driver_->OpenScanner(address);
    } catch (const std::exception&) {
      driver_.reset();
      binding_.reset();
      *condition = TWCC_CHECKDEVICEONLINE;
      return false;
    }
    settings_ = settings;
    scan::ScanSettings scan;
    scan.mode = settings.pixel_type == TWPT_RGB ? scan::ColorMode::Color : scan::ColorMode::Gray;
    scan.dpi = settings.dpi;
    scan.source = !settings.feeder ? scan::ScanSource::Flatbed
                  : settings.duplex ? scan::ScanSource::FeederDuplex
                                    : scan::ScanSource::FeederFront;
    scan.window.left = Hundredths300(settings.left);
    scan.window.top = Hundredths300(settings.top);
    if (settings.right > settings.left) scan.window.width = Hundredths300(settings.right - settings.left);
    if (settings.bottom > settings.top) scan.window.length = Hundredths300(settings.bottom - settings.top);
    worker_ = std::thread([this, scan] { Run(scan); });
    return true;
  }

  bool Next(SourcePage* page, std::uint16_t* condition) override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pages_.empty() || done_; });
    if (!pages_.empty()) {
      *page = std::move(pages_.front());
      pages_.pop_front();
      changed_.notify_all();
      return true;
    }
    *condition = condition_;
    condition_ = 0;  // told once
    return false;
  }

  void Stop() override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      stop_ = true;
      changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
    driver_.reset();
    binding_.reset();
  }

 private:
  void Run(const scan::ScanSettings& scan) {
    std::uint32_t count = 0;
    const scan::BatchResult result = scan::ScanBatch(binding_->calls(), scan, [&](scan::ScannedPage&& scanned) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (stop_) return std::string("the job was stopped");
      pages_.push_back(Convert(scanned, ++count));
      changed_.notify_all();
      return std::string();
    });
    std::lock_guard<std::mutex> guard(mutex_);
    if (!result.ok && !stop_) {
      condition_ = result.feeder_empty ? TWCC_NOMEDIA : ConditionForEngineError(result.status.error);
    } else if (!stop_) {
      // A message the scanner reported beside a page (a skewed sheet) is told
      // once the pages before it are delivered.
      for (const scan::EngineStatus& notice : result.notice_statuses) {
        const std::uint16_t condition = ConditionForEngineError(notice.error);
        if (condition != TWCC_BUMMER) {
          condition_ = condition;
          break;
        }
      }
    }
    done_ = true;
    changed_.notify_all();
  }

  SourcePage Convert(const scan::ScannedPage& scanned, std::uint32_t number) const {
    SourcePage page;
    page.width = static_cast<std::int32_t>(scanned.width);
    page.length = static_cast<std::int32_t>(scanned.height);
    page.document = scanned.sheet;
    page.page = number;
    page.side = scanned.side == scan::PageSide::Front ? TWCS_TOP : TWCS_BOTTOM;
    const bool line_art = settings_.pixel_type == TWPT_BW;
    page.pixel_type = line_art ? TWPT_BW : scanned.bytes_per_pixel == 3 ? TWPT_RGB : TWPT_GRAY;
    page.bits_per_pixel = static_cast<std::int16_t>(line_art ? 1 : scanned.bytes_per_pixel * 8);
    const std::uint32_t row = page.RowBytes();
    page.rows.assign(static_cast<std::size_t>(row) * scanned.height, 0);
    for (std::uint32_t y = 0; y < scanned.height; ++y) {
      const std::uint8_t* in = scanned.Line(y);
      std::uint8_t* out = page.rows.data() + static_cast<std::size_t>(row) * y;
      if (!line_art) {
        std::memcpy(out, in, scanned.LineBytes());
        continue;
      }
      // Line art from grey: a level at or above the threshold is white, a set bit
      // (0 is black: the chocolate pixel flavour).
      for (std::uint32_t x = 0; x < scanned.width; ++x) {
        if (in[x] >= settings_.threshold) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    return page;
  }

  std::string library_;
  std::string address_;
  std::unique_ptr<scan::EngineBinding> binding_;
  std::unique_ptr<scan::DriverSession> driver_;
  JobSettings settings_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<SourcePage> pages_;
  bool done_ = false;
  bool stop_ = false;
  std::uint16_t condition_ = 0;
};

}  // namespace

std::uint16_t ConditionForEngineError(std::uint32_t error) {
  for (const ErrorCondition& known : kErrorConditions) {
    if (known.error == error) return known.condition;
  }
  return TWCC_BUMMER;
}

std::unique_ptr<PageFeed> MakeEngineFeed(const std::string& engine_library, const std::string& device_address) {
  return std::make_unique<EngineFeed>(engine_library, device_address);
}

}  // namespace pw::twainds
