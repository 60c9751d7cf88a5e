// A traced call: entry, parameter, output-parameter and exit lines at the information level.
#include "support/log/func_trace.h"

#include <cstdarg>
#include <cstring>

#include "process_ids.h"
#include "support/log/log_text.h"

namespace pw::support {
namespace {

// A null mask counts as off, so a trace built without a mask writes none of the lines that mask
// gates.
bool HasInfo(const LevelMask* mask) {
  return mask != nullptr && (mask->load(std::memory_order_relaxed) & kLogInfo) != 0;
}

// The bytes are copied out instead of dereferencing a cast pointer, so a registered value need not
// be aligned for T.
template <typename T>
T Read(const void* value) {
  T read;
  std::memcpy(&read, value, sizeof(T));
  return read;
}

}  // namespace

// The shared pointer keeps the log object alive even if the holder lets it go during the call. A
// null function name becomes "", so later concatenations never meet a null pointer. Only the
// feature mask gates the entry line; parameter lines use the data mask.
CFuncTrace::CFuncTrace(const char* functionName, std::shared_ptr<CLogInterface> logObject,
                       const std::string* featureName, const LevelMask* featureMask,
                       const std::string* dataFeatureName, const LevelMask* dataMask)
    : log_object_(std::move(logObject)),
      feature_name_(featureName),
      data_feature_name_(dataFeatureName),
      feature_mask_(featureMask),
      function_name_(functionName != nullptr ? functionName : ""),
      data_mask_(dataMask) {
  if (HasInfo(feature_mask_)) {
    try {
      Write(kLogInfo, feature_name_, std::string(function_name_) + " Entered.");
    } catch (...) {
      // A trace never breaks the traced function.
    }
  }
}

// With no log object nothing is written; a null feature pointer files the line under the empty
// name. Each line gets its own time stamp and the calling process and thread ids.
void CFuncTrace::Write(LogEntryClass level, const std::string* feature, const std::string& text) {
  if (!log_object_) return;
  const std::string stamp = FormatTimestamp();
  log_object_->LogEntry(level, detail::CurrentProcessId(), detail::CurrentThreadId(), stamp.c_str(),
                        feature != nullptr ? feature->c_str() : "", text.c_str());
}

// The data mask is read on every call, not at construction, so a level change during the traced
// call takes effect on the next line.
void CFuncTrace::TraceFmt(const char* format, va_list args) {
  if (!HasInfo(data_mask_) || format == nullptr) return;
  try {
    Write(kLogInfo, data_feature_name_,
          std::string(function_name_) + ": " + FormatLogTextV(format, args));
  } catch (...) {
    // The line is dropped when it cannot be built.
  }
}

void CFuncTrace::TraceMsg(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TraceFmt(format, args);
  va_end(args);
}

// Each setter only stores the pointer; ExitText reads the value when the trace ends, so the
// caller's variable must live until then. Setting one kind does not clear another; ExitText shows
// the first set in the order bool, int, string, hex.
#define PW_TRACE_RESULT(name, type, field)          \
  void CFuncTrace::name(type* value, const char* format, ...) { \
    field = value;                                  \
    if (format == nullptr) return;                  \
    va_list args;                                   \
    va_start(args, format);                         \
    TraceFmt(format, args);                         \
    va_end(args);                                   \
  }

PW_TRACE_RESULT(SetOutParamBytes, std::uint8_t, bool_result_)
PW_TRACE_RESULT(SetOutParamDword, int, int_result_)
PW_TRACE_RESULT(SetOutParamString, std::string, string_result_)
PW_TRACE_RESULT(SetReturnDword, std::uint32_t, hex_result_)

#undef PW_TRACE_RESULT

void CFuncTrace::RegisterOutParams(const char* format, const void* value, int type, ...) {
  // When the first triple is incomplete, nothing is registered and earlier entries stay.
  if (format == nullptr || value == nullptr) return;
  va_list args;
  va_start(args, type);
  int position = 0;
  // Example: (fA, &a, kOutInt32, fB, &b, kOutString, nullptr) fills positions 0 and 1; a later
  // call with one triple replaces only position 0 and position 1 stays.
  while (true) {
    out_params_[position++] = OutParam{format, type, value};
    format = va_arg(args, const char*);
    if (format == nullptr) break;
    value = va_arg(args, const void*);
    if (value == nullptr) break;
    type = va_arg(args, int);
  }
  va_end(args);
}

// Each case widens the value to what variadic promotion expects, such as int8 to int with its sign
// or float to double, and a string entry passes its characters. An unknown type gives fixed text
// instead of a value.
std::string CFuncTrace::OutParamText(const OutParam& p) const {
  switch (p.type) {
    case kOutBool: return FormatLogText(p.format, static_cast<int>(Read<bool>(p.value)));
    case kOutInt8: return FormatLogText(p.format, static_cast<int>(Read<std::int8_t>(p.value)));
    case kOutUInt8: return FormatLogText(p.format, static_cast<unsigned>(Read<std::uint8_t>(p.value)));
    case kOutUInt16: return FormatLogText(p.format, static_cast<unsigned>(Read<std::uint16_t>(p.value)));
    case kOutInt32:
    case kOutInt32b: return FormatLogText(p.format, Read<std::int32_t>(p.value));
    case kOutInt16: return FormatLogText(p.format, static_cast<int>(Read<std::int16_t>(p.value)));
    case kOutFloat: return FormatLogText(p.format, static_cast<double>(Read<float>(p.value)));
    case kOutDouble: return FormatLogText(p.format, Read<double>(p.value));
    case kOutInt64: return FormatLogText(p.format, Read<std::int64_t>(p.value));
    case kOutIntPtr: return FormatLogText(p.format, Read<std::intptr_t>(p.value));
    case kOutString: return FormatLogText(p.format, static_cast<const std::string*>(p.value)->c_str());
    case kOutPointer: return FormatLogText(p.format, Read<const void*>(p.value));
    default: return "[Unknown Param Type]";
  }
}

// Positions are always filled from 0 upward without gaps, so counting 0 to size minus one visits
// every entry, joined by ", ".
void CFuncTrace::WriteOutParams() {
  std::string text = std::string(function_name_) + ": ";
  try {
    const int count = static_cast<int>(out_params_.size());
    for (int position = 0; position < count; ++position) {
      if (position > 0) text += ", ";
      const auto entry = out_params_.find(position);
      if (entry != out_params_.end()) text += OutParamText(entry->second);
    }
    // When nothing was registered, no line is written.
    if (count > 0) Write(kLogInfo, data_feature_name_, text);
  } catch (...) {
    // If building an entry throws, the partial text is logged at error level; if even that fails,
    // a fixed error line goes to the feature name.
    try {
      Write(kLogError, data_feature_name_, text + " Exception Caught.");
    } catch (...) {
      try {
        Write(kLogError, feature_name_, "Unhandled exception while trying to log output paramters");
      } catch (...) {
      }
    }
  }
}

// Example: an int result of 5 gives "Foo Exited: (5)", and no result gives "Foo Exited.".
std::string CFuncTrace::ExitText() const {
  std::string text = std::string(function_name_) + " Exited";
  try {
    if (bool_result_ != nullptr) {
      text += FormatLogText(": (%s)", *bool_result_ != 0 ? "TRUE" : "FALSE");
    } else if (int_result_ != nullptr) {
      text += FormatLogText(": (%d)", *int_result_);
    } else if (string_result_ != nullptr) {
      text += FormatLogText(": (%s)", string_result_->c_str());
    } else if (hex_result_ != nullptr) {
      // "%8X" pads with spaces, not zeros, so 0x1F shows as "0x      1F".
      text += FormatLogText(": (0x%8X)", static_cast<unsigned>(*hex_result_));
    } else {
      text += ".";
    }
  } catch (...) {
    // The error is logged and the text built so far is still returned for the exit line; Write is
    // not const, hence the cast.
    try {
      const_cast<CFuncTrace*>(this)->Write(kLogError, feature_name_,
                                           "Unhandled exception while trying to log return code");
    } catch (...) {
    }
  }
  return text;
}

// Output parameters are written only when the data mask has the information bit at exit, while the
// exit line is written without any mask test.
CFuncTrace::~CFuncTrace() {
  try {
    if (HasInfo(data_mask_)) WriteOutParams();
    Write(kLogInfo, feature_name_, ExitText());
  } catch (...) {
    // The destructor runs while the traced function is left, perhaps by an exception.
  }
}

}  // namespace pw::support
