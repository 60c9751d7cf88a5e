// Switches the calling thread to the "C" locale for the life of the object.
#pragma once

#include <clocale>
#include <locale.h>

namespace pw::support {

// The "C" locale object, made once for the process (newlocale is not cheap).
locale_t CLocale();

class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace pw::support
