// The in-memory hive tree.
#include "hive.h"

#include "name_fold.h"

namespace pw::platform::registry::detail {

const Node* Node::Child(std::u16string_view name) const {
  // Children are keyed by FoldName of their name, so any spelling with the same folded form finds
  // the same child.
  const auto it = children_.find(FoldName(name));
  return it == children_.end() ? nullptr : it->second.get();
}

Node* Node::Child(std::u16string_view name) {
  const auto it = children_.find(FoldName(name));
  return it == children_.end() ? nullptr : it->second.get();
}

Node& Node::ChildOrAdd(std::u16string_view name, bool* added) {
  auto [it, inserted] = children_.try_emplace(FoldName(name));
  // try_emplace leaves a null pointer for a new key, and the node is made here with the caller's
  // spelling. An existing child keeps its own spelling.
  if (inserted) it->second = std::make_unique<Node>(std::u16string(name));
  if (added != nullptr) *added = inserted;
  return *it->second;
}

// Erasing the map entry destroys the whole subtree through its unique_ptr.
bool Node::RemoveChild(std::u16string_view name) { return children_.erase(FoldName(name)) != 0; }

void Node::ClearAll() {
  children_.clear();
  values_.clear();
}

const Value* Node::FindValue(std::u16string_view name) const {
  // Values live in a vector that is searched in order with NamesEqual, and the first match is
  // returned.
  for (const auto& v : values_) {
    if (NamesEqual(v.name, name)) return &v;
  }
  return nullptr;
}

void Node::SetValue(std::u16string_view name, std::uint32_t type, std::vector<std::uint8_t> data) {
  for (auto& v : values_) {
    if (NamesEqual(v.name, name)) {
      v.type = type;
      v.data = std::move(data);
      return;
    }
  }
  // A new value goes at the end, which keeps values in the order they were first set.
  values_.push_back(Value{std::u16string(name), type, std::move(data)});
}

bool Node::RemoveValue(std::u16string_view name) {
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (NamesEqual(it->name, name)) {
      values_.erase(it);
      return true;
    }
  }
  return false;
}

const Node* Node::Find(const KeyPath& path) const {
  // An empty path yields this node. The walk stops at the first part with no matching child.
  const Node* node = this;
  for (const auto& part : path) {
    node = node->Child(part);
    if (node == nullptr) return nullptr;
  }
  return node;
}

Node* Node::Find(const KeyPath& path) {
  Node* node = this;
  for (const auto& part : path) {
    node = node->Child(part);
    if (node == nullptr) return nullptr;
  }
  return node;
}

}  // namespace pw::platform::registry::detail
