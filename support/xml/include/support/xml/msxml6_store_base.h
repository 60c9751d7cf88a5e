// MSXML6StoreBase: the navigation, copy, removal and context operations of the XML store.
#pragma once

#include "support/xml/msxml6_root.h"

namespace pw::support {

class MSXML6StoreBase : public virtual XmlStoreRoot, public virtual MSXML6Root {
 public:
  ~MSXML6StoreBase() override;

  bool Initialize() override;
  void Uninitialize() override;
  void Delete() override;

  bool SeekRootNode() override;
  bool SeekParent() override;
  bool SeekFirstChild() override;
  bool SeekNextSibling() override;
  bool SeekNextSelected() override;
  std::uint32_t GetCurrentNodeNameLength() override;

  bool AppendNodeCopy(XmlStoreRoot* other) override;
  bool ReplaceWithNodeCopy(XmlStoreRoot* other) override;
  bool RemoveContextNode() override;

  std::unique_ptr<SavedContext> SaveContext() override;
  void FreeSavedContext(std::unique_ptr<SavedContext> record) override;
  void RestoreContext(const SavedContext* record) override;

  bool SetContextInt(std::int32_t value) override;
  std::uint32_t GetContextTextLength() override;
  std::int32_t GetContextInt(std::int32_t defaultValue) override;
  void ShowContext() override;

 protected:
  MSXML6StoreBase() = default;
  const char* FeatureLiteral() const override { return "MSXML6StoreBase"; }

 private:
  // The context node of another store of this family, or null.
  static _xmlNode* SourceNode(XmlStoreRoot* other);
};

}  // namespace pw::support
