// The hardware property-page exports and the library's process detach.
#include <QWidget>

#include "configpanel/property_pages.h"
#include "platform/com/bstr.h"
#include "platform/export.h"
#include "prop_page_host.h"

using pw::configpanel::PageChangedCallback;
using pw::configpanel::PropPageHost;

// All exports forward to the one PropPageHost instance, so the page index is the only state the
// host passes.
PW_EXPORT std::int32_t GetHWPPCount() { return PropPageHost::Instance().PageCount(); }

// Returns 0 for an index the host does not know; with a null `name`, a known index still returns
// 1. The BSTR is allocated here and is the caller's to free.
PW_EXPORT std::int32_t GetHWPPName(std::int32_t index, pw::com::BSTR* name) {
  QString text;
  if (!PropPageHost::Instance().PageName(index, text)) return 0;
  if (name != nullptr) {
    const std::u16string wide = text.toStdU16String();
    *name = pw::com::SysAllocStringLen(wide.data(), static_cast<pw::com::UINT>(wide.size()));
  }
  return 1;
}

// The host's window pointer is taken as a QWidget, as property_pages.h states for this platform.
PW_EXPORT std::int32_t CreateHWPropPage(std::int32_t index, void* pluginModule, void* pageWindow, void* context,
                                        const char16_t* objectClassId, const char16_t* serviceClassId,
                                        PageChangedCallback changed) {
  return PropPageHost::Instance().CreatePage(index, pluginModule, static_cast<QWidget*>(pageWindow), context,
                                             objectClassId, serviceClassId, changed);
}

PW_EXPORT void DestroyHWPropPage(std::int32_t index) { PropPageHost::Instance().DestroyPage(index); }

PW_EXPORT std::int32_t ApplyChanges(std::int32_t index) { return PropPageHost::Instance().Apply(index); }

// Process detach: the host object may already be gone here, so only the bundle is let go of.
__attribute__((destructor)) static void ProcessDetach() { pw::configpanel::UnregisterDriverBundle(); }
