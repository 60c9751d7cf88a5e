// Look-up of the resources embedded in a program or shared library (see cmake/Resources.cmake).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pw::platform {

namespace resources_detail {
struct ResourceTable;
}

// A resource type: a number (kBitmap, ...) or a name such as "XML" or "REGISTRY";
// names compare without regard to ASCII letter case, as Windows compares them.
class ResourceType {
 public:
  static constexpr ResourceType Number(std::uint32_t number) { return ResourceType(number, {}); }
  static constexpr ResourceType Named(std::string_view name) { return ResourceType(0, name); }

  constexpr std::uint32_t number() const { return number_; }
  constexpr std::string_view name() const { return name_; }

 private:
  constexpr ResourceType(std::uint32_t number, std::string_view name) : number_(number), name_(name) {}
  std::uint32_t number_;
  std::string_view name_;
};

inline constexpr ResourceType kBitmapResource = ResourceType::Number(2);
inline constexpr ResourceType kXmlResource = ResourceType::Named("XML");
inline constexpr ResourceType kRegistryResource = ResourceType::Named("REGISTRY");
inline constexpr ResourceType kTypeLibResource = ResourceType::Named("TYPELIB");

// The resources of one module. Every program and shared library has its own
// table, so a library loaded into a program never sees the program's resources
// nor the program the library's, even under the same type and number.
//
// How a module is found: each module compiles this look-up in privately (the
// build hides symbols), so Self() reaches the table of the module whose code
// calls it. A module with resources also exports one accessor under a fixed
// name; FromHandle looks it up in a dlopen handle and accepts it only when the
// symbol lies in that very module, not in a library it depends on.
//
// A ResourceModule taken from a handle is valid while the library stays loaded.
class ResourceModule {
 public:
  // The calling module's own resources (none when it embeds none).
  static ResourceModule Self();

  // The resources of the module behind a handle from dlopen; std::nullopt when
  // the handle is null or the module embeds none. A program's own handle
  // (dlopen(nullptr)) gives std::nullopt: programs reach theirs through Self().
  static std::optional<ResourceModule> FromHandle(void* dl_handle);

  // The resource's bytes, exactly as the embedded file holds them; a NUL that
  // the size does not count follows them, and they are 16-byte aligned.
  // std::nullopt when the module has no such resource; a found empty file gives
  // an empty span.
  std::optional<std::span<const std::byte>> Find(ResourceType type, std::uint32_t id) const;

  // A string of the module's string table, as UTF-16. std::nullopt when the
  // module has no such string, or when its table is malformed (a line that is
  // not "<id><TAB><text>", an id above 65535 or given twice, text that is not
  // UTF-8): a broken table answers nothing rather than half of itself.
  std::optional<std::u16string> LoadString(std::uint32_t id) const;

 private:
  explicit ResourceModule(const resources_detail::ResourceTable* table) : table_(table) {}
  const resources_detail::ResourceTable* table_;
};

}  // namespace pw::platform
