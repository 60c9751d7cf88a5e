// PropertySheet: one page window per panel page, laid out by absolute geometry so the panel can fit the sheet.
#include "property_sheet.h"

#include <QVariant>

#include "platform/com/bstr_holder.h"

namespace pw::propsheet {

namespace {
constexpr int kTabWidth = 420;
constexpr int kTabHeight = 320;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
}  // namespace

PropertySheet::PropertySheet(dylib::Library& panel, const PanelExports& exports, const std::u16string& inprocClsid,
                             const std::u16string& halClsid)
    : exports_(exports) {
  // The window is the tab area plus margins and the button row: 432 by 370.
  resize(kTabWidth + 12, kTabHeight + kButtonHeight + 24);
  tabs_ = new QTabWidget(this);
  tabs_->setGeometry(6, 6, kTabWidth, kTabHeight);
  const struct {
    const char* text;
    int id;
  } buttons[] = {{"OK", 1}, {"Cancel", 2}, {"&Apply", 0x3021}, {"Help", 9}};
  // The buttons are right-aligned. With a width of 432 and 4 × 86 = 344, they start at x = 88, and
  // the last one ends at 426.
  int x = width() - 4 * (kButtonWidth + 6);
  for (const auto& b : buttons) {
    auto* button = new QPushButton(tr(b.text), this);
    button->setProperty("controlId", b.id);
    button->setGeometry(x, kTabHeight + 14, kButtonWidth, kButtonHeight);
    x += kButtonWidth + 6;
    // OK applies every created page first and then accepts.
    if (b.id == 1) connect(button, &QPushButton::clicked, this, [this] { Apply(); accept(); });
    if (b.id == 2) connect(button, &QPushButton::clicked, this, &QDialog::reject);
    if (b.id == 0x3021) apply_ = button;
    if (b.id == 9) button->setEnabled(false);  // no help file on this platform
  }
  // Apply stays disabled until a page reports a change through OnPageChanged.
  apply_->setEnabled(false);
  connect(apply_, &QPushButton::clicked, this, [this] {
    Apply();
    apply_->setEnabled(false);
  });
  // The pages are destroyed however the dialog finishes. created_ is cleared there, so the
  // destructor's later call destroys nothing twice.
  connect(this, &QDialog::finished, this, [this] { DestroyPages(); });

  for (std::int32_t index = 0; index < exports_.count(); ++index) {
    com::Bstr name;
    // When the name export returns 0, that page gets no tab and is never created.
    if (exports_.name(index, name.Put()) == 0) continue;
    auto* page = new QWidget;
    tabs_->addTab(page, QString::fromStdU16String(name.ToU16String()));
    // The tab is added before create, so the page widget is already parented. On refusal, the tab
    // and widget are removed and the index is not recorded. The sheet itself is the context handed
    // back to OnPageChanged.
    if (exports_.create(index, &panel, page, this, inprocClsid.c_str(), halClsid.c_str(), OnPageChanged) == 0) {
      tabs_->removeTab(tabs_->indexOf(page));
      delete page;
      continue;
    }
    // Only the indexes recorded here are later applied or destroyed.
    created_.push_back(index);
  }
}

PropertySheet::~PropertySheet() { DestroyPages(); }

void PropertySheet::ShowPage(int index) {
  // An index the tab control does not have is ignored, and the current tab stays.
  if (index >= 0 && index < tabs_->count()) tabs_->setCurrentIndex(index);
}

void PropertySheet::DestroyPages() {
  for (std::int32_t index : created_) exports_.destroy(index);
  created_.clear();
}

void PropertySheet::OnPageChanged(void* context, std::int32_t changed) {
  // Only a nonzero change enables Apply; a zero never disables it.
  if (changed != 0) static_cast<PropertySheet*>(context)->apply_->setEnabled(true);
}

void PropertySheet::Apply() {
  // The panel's apply runs for each created page in creation order; its return value is not looked
  // at.
  for (std::int32_t index : created_) exports_.apply(index);
}

}  // namespace pw::propsheet
