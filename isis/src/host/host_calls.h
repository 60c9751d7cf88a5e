// The driver's requests to the host: strings, tags, constraints and lists through the host callback, and the default-driver library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "isishost/host_record.h"
#include "isishost/messages.h"

namespace pw::isis {

// Through the host callback of State().Host with its callback context.
std::int32_t CallHost(std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam);
// The same with the host record itself as the first argument (the zone filter's form).
std::int32_t CallHostWithRecord(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam);

// Driver string `number` from the host (message 544); nullopt when the host has none.
std::optional<std::string> FetchString(std::uint32_t number);
std::string FetchStringOr(std::uint32_t number, const char* fallback = "");

// Tags and their constraints.
void RegisterTag(std::uint16_t tag, std::uint16_t type);
void SetNumber(std::uint16_t tag, std::int32_t value);
void SetText(std::uint16_t tag, const std::string& text);
void SetRational(std::uint16_t tag, Rational value);
// nullopt when the host has no value.
std::optional<std::int32_t> GetNumber(std::uint16_t tag);
std::optional<Rational> GetRational(std::uint16_t tag);
std::string GetText(std::uint16_t tag, std::uint32_t size);
void DeclareDependents(std::uint16_t tag, std::initializer_list<std::uint16_t> dependents);
void BeginConstraint(std::uint16_t kind, std::uint16_t entries, std::uint16_t type);
void AttachConstraint(std::uint16_t tag, std::uint32_t id, std::uint32_t next_id);
void SetEntry(std::uint32_t id, std::uint16_t entry, std::int32_t value);
void SetRationalEntry(std::uint32_t id, std::uint16_t entry, Rational value);
void SetTextEntry(std::uint32_t id, std::uint16_t entry, const std::string& text);
void LinkConstraints(std::uint32_t one_value_id, std::uint32_t id);
std::uint32_t ListCount(std::uint16_t tag);
std::string ListEntry(std::uint16_t tag, std::uint16_t index);

// The host's default-driver library.
std::int32_t DefaultProcessing(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam);
std::string ReadStoredSetting(const std::string& section, const std::string& entry, const std::string& fallback,
                              std::uint32_t size);
void StoreSetting(const std::string& section, const std::string& entry, const std::string& value);

}  // namespace pw::isis
