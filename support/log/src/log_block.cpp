// The block of logging operations that every logging class carries.
#include "support/log/log_block.h"

#include <ctime>

#include "debug_output.h"
#include "dump_file.h"
#include "process_ids.h"
#include "support/log/log_text.h"
#include "support/log/secret_redactor.h"
#include "support/util/c_locale.h"
#include "support/util/log_data_folder.h"

namespace pw::support {
namespace {

constexpr const char* kCompany = "Lumora";
constexpr const char* kLogDataSub = "Diagnostics\\LOGDATA";

// The UTC time of binding, the start of every dump name of the bound period.
std::string DumpStamp() {
  // Example: a binding at 14:03:07 UTC on 2016-01-05 gives "2016-01-05 14.03.07", with dots
  // between the time parts.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the local tm, so concurrent bindings of different blocks share no result
  // buffer.
  gmtime_r(&now, &utc);
  char stamp[2048];
  FormatC(stamp, sizeof(stamp), "%04d-%02d-%02d %02d.%02d.%02d", utc.tm_year + 1900, utc.tm_mon + 1,
          utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return stamp;
}

}  // namespace

// The debugger text on a formatting failure still names the operation with its
// historical leading underscore ("Unhandled exception in _LogFmtError").
#define PW_LOG_OPERATION(name, level, data)          \
  void LogBlock::name(const char* format, ...) {     \
    va_list args;                                    \
    va_start(args, format);                          \
    WriteLine(level, data, "_" #name, format, args); \
    va_end(args);                                    \
  }

// Each line expands to a variadic wrapper over WriteLine; the third argument picks the ".Data"
// feature name instead of the plain one.
PW_LOG_OPERATION(LogFmtError, kLogError, false)
PW_LOG_OPERATION(LogFmtWarn, kLogWarning, false)
PW_LOG_OPERATION(LogFmtInfo, kLogInfo, false)
PW_LOG_OPERATION(LogDataFmtError, kLogError, true)
PW_LOG_OPERATION(LogDataFmtWarn, kLogWarning, true)
PW_LOG_OPERATION(LogDataFmtInfo, kLogInfo, true)

#undef PW_LOG_OPERATION

LogBlock::LogBlock(CLogInterfacePtr* holder) : holder_(holder) {}

LogBlock::~LogBlock() { holder_.store(nullptr); }

// Binding is lazy: after the holder changes, the block is marked unbound and the next GetLogObject
// that finds an object binds again. The mask references stay as they were until then.
void LogBlock::SetLogObject2(CLogInterfacePtr* holder) {
  std::lock_guard lock(bind_mutex_);
  holder_.store(holder, std::memory_order_release);
  bound_.store(false, std::memory_order_release);
}

// Runs under the bind lock, so no Bind interleaves. holder_ is null during the reset, so lock-free
// readers get no object until the new holder is stored; bound_ is cleared last.
void LogBlock::ResetBinding(CLogInterfacePtr* holder) {
  std::lock_guard lock(bind_mutex_);
  holder_.store(nullptr, std::memory_order_release);
  default_mask_.store(0, std::memory_order_relaxed);
  feature_mask_ref_.store(nullptr, std::memory_order_release);
  data_mask_ref_.store(nullptr, std::memory_order_release);
  // The names stay: they are this logger's constant literal, and threads that are
  // logging right now may be reading them.
  dump_folder_.clear();
  dump_stamp_.clear();
  // Dump numbering starts again at 0 under the stamp of the next binding.
  dump_counter_.store(0);
  holder_.store(holder, std::memory_order_release);
  dump_ready_ = false;
  bound_.store(false, std::memory_order_release);
}

// Called only from GetLogObject under bind_mutex_. The name comparison means binding the same
// class again writes nothing; e.g. "PW5150 LLD API" gives the data name "PW5150 LLD API.Data".
void LogBlock::Bind(const std::shared_ptr<CLogInterface>& object) {
  const char* literal = FeatureLiteral();
  if (feature_name_ != literal) {
    feature_name_ = literal;
    data_feature_name_ = feature_name_ + ".Data";
  }
  // These point into the level map, whose entries are never removed, so they stay valid after the
  // log object is released.
  feature_mask_ref_.store(object->GetFeatureFlag(feature_name_), std::memory_order_release);
  data_mask_ref_.store(object->GetFeatureFlag(data_feature_name_), std::memory_order_release);
  std::filesystem::path folder;
  // Without a log-data folder the block still binds; only dumps stay off for this bound period.
  if (GetLogDataFolder(kCompany, kLogDataSub, folder)) {
    dump_folder_ = folder;
    dump_stamp_ = DumpStamp();
    dump_ready_ = true;
  }
  // Stored last with release, so a thread that sees bound_ true without the lock also sees the
  // references stored above.
  bound_.store(true, std::memory_order_release);
}

// Double-checked binding: the unlocked test keeps the bound path lock-free, the recheck under the
// lock stops two threads binding, and comparing holder_ skips binding when a reset or
// SetLogObject2 switched holders in between. The object is returned even then.
std::shared_ptr<CLogInterface> LogBlock::GetLogObject() {
  CLogInterfacePtr* holder = holder_.load(std::memory_order_acquire);
  if (holder == nullptr) return nullptr;
  std::shared_ptr<CLogInterface> object = holder->Get();
  if (object && !bound_.load(std::memory_order_acquire)) {
    std::lock_guard lock(bind_mutex_);
    if (!bound_.load(std::memory_order_acquire) && holder_.load() == holder) Bind(object);
  }
  return object;
}

// The bound path is one atomic read. While unbound, binding is tried only when HasObject reports
// an object, which avoids the holder's lock; otherwise default_mask_ is returned, which the shown
// code only ever sets to 0.
std::uint32_t LogBlock::BindingFlag(const std::atomic<LevelMask*>& ref) {
  if (const LevelMask* mask = ref.load(std::memory_order_acquire)) {
    return mask->load(std::memory_order_relaxed);
  }
  const CLogInterfacePtr* holder = holder_.load(std::memory_order_acquire);
  if (holder != nullptr && holder->HasObject()) {
    GetLogObject();
    if (const LevelMask* mask = ref.load(std::memory_order_acquire)) {
      if (const std::uint32_t value = mask->load(std::memory_order_relaxed)) return value;
    }
  }
  return default_mask_.load(std::memory_order_relaxed);
}

std::uint32_t LogBlock::_getFeatureFlag() { return BindingFlag(feature_mask_ref_); }

// Unlike _getFeatureFlag this never binds, so until something else binds the block the data mask
// reads the default.
std::uint32_t LogBlock::_getDataFlag() {
  if (const LevelMask* mask = data_mask_ref_.load(std::memory_order_acquire)) {
    return mask->load(std::memory_order_relaxed);
  }
  return default_mask_.load(std::memory_order_relaxed);
}

const std::string& LogBlock::GetFeatureName() { return feature_name_; }

const std::string& LogBlock::GetDataFeatureName() { return data_feature_name_; }

// The fallback means a trace always gets a non-null mask; that pointer is valid only while this
// block lives.
const LevelMask* LogBlock::FeatureMaskRef() const {
  const LevelMask* mask = feature_mask_ref_.load(std::memory_order_acquire);
  return mask != nullptr ? mask : &default_mask_;
}

const LevelMask* LogBlock::DataMaskRef() const {
  const LevelMask* mask = data_mask_ref_.load(std::memory_order_acquire);
  return mask != nullptr ? mask : &default_mask_;
}

// Any exception, such as bad_alloc while formatting, is caught and reported to debugger output by
// operation name, so logging never throws into its caller. With no log object the line is dropped
// silently.
void LogBlock::WriteLine(LogEntryClass level, bool data, const char* operation, const char* format,
                         va_list args) {
  try {
    const std::shared_ptr<CLogInterface> object = GetLogObject();
    if (!object) return;
    const std::string text = FormatLogTextV(format, args);
    const std::string stamp = FormatTimestamp();
    const std::string& feature = data ? data_feature_name_ : feature_name_;
    object->LogEntry(level, detail::CurrentProcessId(), detail::CurrentThreadId(), stamp.c_str(),
                     feature.c_str(), text.c_str());
  } catch (...) {
    const std::string report = std::string("Unhandled exception in ") + operation + "\n";
    detail::DebugOutput(report.c_str());
  }
}

void LogBlock::LogLargeFile(const char* kind, const char* text, const char* extension,
                             LogEntryClass level) {
  if (kind == nullptr || text == nullptr || extension == nullptr) return;
  std::filesystem::path folder;
  std::string stamp;
  {
    // Folder and stamp are copied under the lock so a concurrent reset cannot change them
    // mid-write; the file itself is written outside the lock.
    std::lock_guard lock(bind_mutex_);
    // Unbound, or bound without a folder: no file and no line at all.
    if (!dump_ready_) return;
    folder = dump_folder_;
    stamp = dump_stamp_;
  }
  std::string name;
  if (*text != '\0') {
    // Example: stamp "2016-01-05 14.03.07", number 3, feature "X" and kind "Req" give the stem
    // "2016-01-05 14.03.07-0003-X-Req".
    const int number = dump_counter_.fetch_add(1);
    const std::string stem = FormatStringC("%s-%04d-%s-%s", stamp.c_str(), number,
                                           feature_name_.c_str(), kind);
    std::string safe(text);
    // Secrets are masked in a copy before the text reaches the disk.
    RedactSecrets(safe);
    const auto written = detail::WriteDumpFile(folder, stem, extension, safe);
    // A file that could not be written is still named, so the line says what was lost.
    name = written ? written->string() : (folder / (stem + "." + extension)).string();
  } else if ((_getFeatureFlag() & kLogInfo) && GetLogObject()) {
    LogFmtInfo("<NULLSTRING>");
  }
  // For empty text the line carries an empty name. Levels other than 1, 2 and 4 write no line.
  switch (level) {
    case kLogError:
      LogDataFmtError("LARGE FILE %s", name.c_str());
      break;
    case kLogWarning:
      LogDataFmtWarn("LARGE FILE %s", name.c_str());
      break;
    case kLogInfo:
      LogDataFmtInfo("LARGE FILE %s", name.c_str());
      break;
    default:
      break;
  }
}

void LogBlock::LogDataFile(const char* kind, const char* text, LogEntryClass level) {
  LogLargeFile(kind, text, "txt", level);
}

void LogBlock::LogDataFileXML(const char* kind, const char* text, LogEntryClass level) {
  LogLargeFile(kind, text, "xml", level);
}

}  // namespace pw::support
