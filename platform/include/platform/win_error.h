// Windows system error codes that the stack's callers test, under their Windows names.
#pragma once

#include <cstdint>
#include "platform/layer_namespaces.h"

namespace pw::platform::win {

// These are the numeric values Windows uses, so a result from this layer can be compared with code
// written against the Windows names. Zero means success, as in HiveFile's results.
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
// WriteError in the hive file code returns this for EACCES, EPERM and EROFS.
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_BAD_FORMAT = 11;
inline constexpr std::uint32_t ERROR_INVALID_DATA = 13;
inline constexpr std::uint32_t ERROR_OUTOFMEMORY = 14;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_SEM_TIMEOUT = 121;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr std::uint32_t ERROR_PROC_NOT_FOUND = 127;
inline constexpr std::uint32_t ERROR_BAD_PATHNAME = 161;
inline constexpr std::uint32_t ERROR_BUSY = 170;
inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;
inline constexpr std::uint32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr std::uint32_t ERROR_OPERATION_ABORTED = 995;
inline constexpr std::uint32_t ERROR_IO_PENDING = 997;
// HiveFile returns this when a hive file exists but does not parse, and it leaves that file as it
// is.
inline constexpr std::uint32_t ERROR_BADDB = 1009;
inline constexpr std::uint32_t ERROR_BADKEY = 1010;
inline constexpr std::uint32_t ERROR_CANTOPEN = 1011;
// HiveFile gives ERROR_CANTREAD for a stat, open or read failure other than a missing file. It
// gives ERROR_CANTWRITE for any write errno that WriteError does not map more closely.
inline constexpr std::uint32_t ERROR_CANTREAD = 1012;
inline constexpr std::uint32_t ERROR_CANTWRITE = 1013;
inline constexpr std::uint32_t ERROR_KEY_DELETED = 1018;
inline constexpr std::uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr std::uint32_t ERROR_NOT_FOUND = 1168;
inline constexpr std::uint32_t ERROR_TIMEOUT = 1460;
// WriteError returns this for ENOSPC and EDQUOT.
inline constexpr std::uint32_t ERROR_DISK_FULL = 112;

// Wait results.
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0x00000000;
// A wait on several objects returns one of these bases plus the index of the object that ended the
// wait.
inline constexpr std::uint32_t WAIT_ABANDONED_0 = 0x00000080;
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x00000102;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;
// INFINITE shares its value with WAIT_FAILED. The first is passed in as a time-out and the second
// comes back as a result, so where each appears tells them apart.
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

}  // namespace pw::platform::win
