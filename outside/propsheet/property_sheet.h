// PropertySheet: the window that hosts the panel's pages, with a tab control and OK, Cancel, Apply and Help.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <vector>

#include "configpanel/property_pages.h"
#include "platform/dylib/library.h"

namespace pw::propsheet {

struct PanelExports {
  configpanel::GetHWPPCountFn count = nullptr;
  configpanel::GetHWPPNameFn name = nullptr;
  configpanel::CreateHWPropPageFn create = nullptr;
  configpanel::DestroyHWPropPageFn destroy = nullptr;
  configpanel::ApplyChangesFn apply = nullptr;
  bool Complete() const { return count && name && create && destroy && apply; }
};

class PropertySheet : public QDialog {
  Q_OBJECT
 public:
  PropertySheet(dylib::Library& panel, const PanelExports& exports, const std::u16string& inprocClsid,
                const std::u16string& halClsid);
  ~PropertySheet() override;

  // The pages the panel created (refused ones are left out).
  int PageCount() const { return tabs_->count(); }
  void ShowPage(int index);
  void DestroyPages();

 private:
  static void OnPageChanged(void* context, std::int32_t changed);
  void Apply();

  PanelExports exports_;
  QTabWidget* tabs_;
  QPushButton* apply_;
  std::vector<std::int32_t> created_;  // page indexes the panel created
};

}  // namespace pw::propsheet
