// Records of a module's resource table, shared by the generated sources and the look-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

// A module's resources and its table stay inside the module: every program and
// library has its own, even where their resource numbers are the same.
#define PW_RESOURCE_HIDDEN __attribute__((visibility("hidden")))

// The one export of every module that has resources; other modules reach its
// table through it (see ResourceModule::FromHandle).
#define PW_RESOURCE_TABLE_EXPORT PwModuleResourceTable

namespace pw::platform::resources_detail {

inline constexpr char kTableExportName[] = "PwModuleResourceTable";
inline constexpr std::uint32_t kTableMagic = 0x53525750;  // "PWRS"
inline constexpr std::uint32_t kTableVersion = 1;

// The string table is one resource of this type and number.
inline constexpr std::uint32_t kStringTableType = 6;
inline constexpr std::uint32_t kStringTableId = 1;

// One embedded file. The bytes are 16-byte aligned and followed by a NUL that
// `size` does not count.
struct EmbeddedResource {
  std::uint32_t type_number;  // 0 when the type is named
  std::uint32_t id;
  const char* type_name;      // null when the type is numbered
  const std::uint8_t* data;
  std::uint64_t size;
};

// A module's table, handed across modules of one process (so of one width).
struct ResourceTable {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t count;
  std::uint32_t reserved;
  const EmbeddedResource* const* entries;
};

#if defined(__LP64__)
static_assert(sizeof(EmbeddedResource) == 32);
static_assert(offsetof(EmbeddedResource, data) == 16);
static_assert(offsetof(EmbeddedResource, size) == 24);
static_assert(sizeof(ResourceTable) == 24);
static_assert(offsetof(ResourceTable, entries) == 16);
#else
static_assert(sizeof(EmbeddedResource) == 24);
static_assert(offsetof(EmbeddedResource, data) == 12);
static_assert(offsetof(EmbeddedResource, size) == 16);
static_assert(sizeof(ResourceTable) == 20);
static_assert(offsetof(ResourceTable, entries) == 16);
#endif

// This module's table: generated for modules with resources, an empty one
// otherwise.
PW_RESOURCE_HIDDEN extern const ResourceTable kModuleTable;

}  // namespace pw::platform::resources_detail
