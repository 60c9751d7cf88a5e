// ContextGuard: puts a store's context back where it was when the scope ends.
#pragma once

#include <memory>

#include "support/xml/xml_store_root.h"

namespace pw::lld {

class ContextGuard {
 public:
  explicit ContextGuard(support::XmlStoreRoot& store) : store_(store), saved_(store.SaveContext()) {}
  ~ContextGuard() {
    if (saved_) {
      store_.RestoreContext(saved_.get());
      store_.FreeSavedContext(std::move(saved_));
    }
  }
  ContextGuard(const ContextGuard&) = delete;
  ContextGuard& operator=(const ContextGuard&) = delete;

 private:
  support::XmlStoreRoot& store_;
  std::unique_ptr<support::SavedContext> saved_;
};

}  // namespace pw::lld
