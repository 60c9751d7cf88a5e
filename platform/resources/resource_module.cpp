// Look-up of a module's embedded resources.
#include "platform/resources/resource_module.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

#include "platform/resources/embedded_resource.h"
#include "string_table.h"

namespace pw::platform {

namespace {

using resources_detail::EmbeddedResource;
using resources_detail::ResourceTable;

// Only the ASCII letters A to Z fold to lower case; every other byte, including each byte of a
// multibyte UTF-8 character, must match exactly, and names of different lengths never match.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool Matches(const EmbeddedResource& entry, ResourceType type, std::uint32_t id) {
  if (entry.id != id) return false;
  // An empty name means a numbered type, which matches only an entry with no type name and the
  // same number; a named type matches only a named entry of the same length, so Named("XM") misses
  // "XML" and Number(0) misses every named entry.
  if (type.name().empty()) return entry.type_name == nullptr && entry.type_number == type.number();
  return entry.type_name != nullptr && SameNameIgnoringCase(entry.type_name, type.name());
}

// The link map of the object that holds `address`, or null.
const link_map* ObjectOf(const void* address) {
  Dl_info info{};
  void* map = nullptr;
  // With RTLD_DL_LINKMAP, dladdr1 stores in `map` the link map of the loaded object that contains
  // `address`; a zero result means no loaded object contains it.
  if (dladdr1(address, &info, &map, RTLD_DL_LINKMAP) == 0) return nullptr;
  return static_cast<const link_map*>(map);
}

}  // namespace

// Self uses kModuleTable directly, with no dlsym, so code reaches its own module's resources
// without any export.
ResourceModule ResourceModule::Self() { return ResourceModule(&resources_detail::kModuleTable); }

std::optional<ResourceModule> ResourceModule::FromHandle(void* dl_handle) {
  if (dl_handle == nullptr) return std::nullopt;
  // The exported symbol is an accessor function that returns the table, not the table itself.
  void* symbol = dlsym(dl_handle, resources_detail::kTableExportName);
  if (symbol == nullptr) return std::nullopt;

  // dlsym also searches the libraries the module depends on; their table is
  // not this module's.
  link_map* module = nullptr;
  if (dlinfo(dl_handle, RTLD_DI_LINKMAP, &module) != 0 || module == nullptr) return std::nullopt;
  // A symbol found in a dependency lies in another object, so a module that links a library with
  // resources but has none of its own gets nullopt.
  if (ObjectOf(symbol) != module) return std::nullopt;

  using Accessor = const ResourceTable* (*)();
  Accessor accessor = nullptr;
  static_assert(sizeof(accessor) == sizeof(symbol));
  // The object pointer from dlsym becomes a function pointer by copying its bytes; the
  // static_assert above checks that both have the same size.
  std::memcpy(&accessor, &symbol, sizeof(accessor));
  const ResourceTable* table = accessor();
  // A table whose magic or version differs is refused before any of its entries is read.
  if (table == nullptr || table->magic != resources_detail::kTableMagic ||
      table->version != resources_detail::kTableVersion) {
    return std::nullopt;
  }
  return ResourceModule(table);
}

std::optional<std::span<const std::byte>> ResourceModule::Find(ResourceType type, std::uint32_t id) const {
  // The search is linear and the first matching entry wins, so a later duplicate is never
  // returned.
  for (std::uint32_t i = 0; i < table_->count; ++i) {
    const EmbeddedResource& entry = *table_->entries[i];
    if (Matches(entry, type, id)) {
      return std::span<const std::byte>(reinterpret_cast<const std::byte*>(entry.data),
                                        static_cast<std::size_t>(entry.size));
    }
  }
  return std::nullopt;
}

std::optional<std::u16string> ResourceModule::LoadString(std::uint32_t id) const {
  // The whole table is found and parsed again on every call.
  const auto bytes = Find(ResourceType::Number(resources_detail::kStringTableType), resources_detail::kStringTableId);
  if (!bytes) return std::nullopt;
  auto strings = resources_detail::ParseStringTable(*bytes);
  // A malformed table answers no id at all, even one whose own line is well formed.
  if (!strings) return std::nullopt;
  const auto found = strings->find(id);
  if (found == strings->end()) return std::nullopt;
  return std::move(found->second);
}

}  // namespace pw::platform
