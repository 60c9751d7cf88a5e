// Device address strings: parsing, matching against a device, formatting, and display text.
//
// An address is components separated by ':'; the first is the kind word (any
// letter case): usb:VID:PID[:serial], scsi:TEXT:TEXT[:serial],
// tcpip:IP:PORT:TEXT:TEXT[:serial], dualusb:VID:PID:VID:PID[:serial],
// virtual:TEXT:TEXT:-[:serial]. Numbers are in C notation (0x hexadecimal,
// leading 0 octal, else decimal).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "devices/device_descriptor.h"
#include "pw5150/device_list_entry.h"
#include "transport/device_record.h"

namespace pw::engine {

// Only this many characters of an address are read, in at most this many components.
inline constexpr std::size_t kAddressReadLimit = 256;
inline constexpr std::size_t kAddressMaxComponents = 16;

// A descriptor of kind 0 (which matches nothing) for an unknown kind word or a
// number that is not a 16-bit C-notation number; an unknown kind word keeps its
// first component as the serial.
DeviceDescriptor ParseDeviceAddress(std::string_view address);

// Whether the device described by `device` (an entry, or a record's first 1024
// bytes) is the one `wanted` asks for. An address with a serial matches only a
// device with that serial; an address without one matches any serial.
bool MatchDevice(const DeviceDescriptor& wanted, const pw5150::DeviceListEntry& device);
bool MatchDevice(const DeviceDescriptor& wanted, const DeviceRecord& record);

// The entry's bytes 0..1023 as the record has them (the address left zero).
pw5150::DeviceListEntry EntryFromRecord(const DeviceRecord& record);

// Writes the entry's address string from its kind, ids, texts and serial.
void FormatDeviceAddress(pw5150::DeviceListEntry& entry);
std::string FormattedAddress(const pw5150::DeviceListEntry& entry);

// The display text of a descriptor ("USB F0E5:5150").
std::string DescribeDevice(const DeviceDescriptor& descriptor);

// A field's text up to its first NUL or its end.
std::string_view FieldText(const char* field, std::size_t size);

}  // namespace pw::engine
