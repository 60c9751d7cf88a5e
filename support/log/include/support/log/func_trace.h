// A traced call: entry, parameter, output-parameter and exit lines at the information level.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "support/log/log_interface.h"
#include "support/log/log_levels.h"

namespace pw::support {

// How RegisterOutParams reads a registered value before handing it to its format.
enum OutParamType : int {
  kOutBool = 0,      // bool, one byte
  kOutInt8 = 1,      // widened with sign
  kOutUInt8 = 2,
  kOutUInt16 = 3,
  kOutInt32 = 4,
  kOutInt16 = 5,     // widened with sign
  kOutInt32b = 6,    // a second name for a 32-bit integer
  kOutFloat = 7,     // passed as double
  kOutDouble = 8,
  kOutInt64 = 9,
  kOutIntPtr = 10,   // pointer-sized integer
  kOutString = 11,   // std::string, passed as its characters
  kOutPointer = 12,  // a pointer, e.g. const char* for "%s"
};

class CFuncTrace {
 public:
  // Writes "<function> Entered." when the feature mask has the information bit.
  // Keeps the log object alive until the trace ends. Every pointer must outlive
  // the trace.
  CFuncTrace(const char* functionName, std::shared_ptr<CLogInterface> logObject,
             const std::string* featureName, const LevelMask* featureMask,
             const std::string* dataFeatureName, const LevelMask* dataMask);
  // Writes the output-parameter line and the exit line; lets no exception out.
  virtual ~CFuncTrace();
  CFuncTrace(const CFuncTrace&) = delete;
  CFuncTrace& operator=(const CFuncTrace&) = delete;

  // One parameter line "<function>: <text>" when the data mask has the information bit.
  void TraceFmt(const char* format, va_list args);
  void TraceMsg(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Register the result shown at exit (read then, not now); with a format, also
  // write a parameter line from it and the further arguments.
  void SetOutParamBytes(std::uint8_t* value, const char* format = nullptr, ...);
  void SetOutParamDword(int* value, const char* format = nullptr, ...);
  void SetOutParamString(std::string* value, const char* format = nullptr, ...);
  void SetReturnDword(std::uint32_t* value, const char* format = nullptr, ...);

  // Triples (format, value pointer, type) ending at a null format or a null value
  // pointer (no type follows that). They take positions 0, 1, 2 ...; a second call
  // starts at 0 again and replaces the entries of those positions.
  void RegisterOutParams(const char* format, const void* value, int type, ...);

 private:
  struct OutParam {
    const char* format;
    int type;
    const void* value;
  };

  void Write(LogEntryClass level, const std::string* feature, const std::string& text);
  std::string OutParamText(const OutParam& param) const;
  void WriteOutParams();
  std::string ExitText() const;

  std::shared_ptr<CLogInterface> log_object_;
  const std::string* feature_name_;
  const std::string* data_feature_name_;
  const LevelMask* feature_mask_;
  const char* function_name_;
  const LevelMask* data_mask_;
  std::uint8_t* bool_result_ = nullptr;
  int* int_result_ = nullptr;
  std::string* string_result_ = nullptr;
  std::uint32_t* hex_result_ = nullptr;
  std::map<int, OutParam> out_params_;
};

}  // namespace pw::support
