// The in-memory tree of one hive: keys with their subkeys and values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "key_path.h"

namespace pw::platform::registry::detail {

struct Value {
  std::u16string name;  // as first set; "" is the default value
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

class Node {
 public:
  explicit Node(std::u16string name = {}) : name_(std::move(name)) {}

  const std::u16string& name() const { return name_; }

  // Subkeys, ordered by their folded names (the order they enumerate in).
  const std::map<std::u16string, std::unique_ptr<Node>>& children() const { return children_; }
  const Node* Child(std::u16string_view name) const;
  Node* Child(std::u16string_view name);
  // The existing subkey of that name, or a new one with this spelling.
  Node& ChildOrAdd(std::u16string_view name, bool* added = nullptr);
  bool RemoveChild(std::u16string_view name);
  void ClearAll();

  // Values, in the order they were first set.
  const std::vector<Value>& values() const { return values_; }
  const Value* FindValue(std::u16string_view name) const;
  // Replaces the data and type of an existing value (its name keeps its case).
  void SetValue(std::u16string_view name, std::uint32_t type, std::vector<std::uint8_t> data);
  bool RemoveValue(std::u16string_view name);

  // The key at `path` below this one, or null.
  const Node* Find(const KeyPath& path) const;
  Node* Find(const KeyPath& path);

 private:
  std::u16string name_;
  std::map<std::u16string, std::unique_ptr<Node>> children_;
  std::vector<Value> values_;
};

}  // namespace pw::platform::registry::detail
