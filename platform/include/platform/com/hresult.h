// HRESULT: the 32-bit result of every COM call, its well-known values and its text.
#pragma once

#include <cstdint>
#include <string>
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

using HRESULT = std::int32_t;

namespace detail {
constexpr HRESULT Hr(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
}  // namespace detail

// Success codes. Positive values are successes too (the HAL answers a busy
// device with 170), so callers test them with SUCCEEDED/FAILED, never == S_OK.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

// Generic failures.
inline constexpr HRESULT E_NOTIMPL = detail::Hr(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = detail::Hr(0x80004002);
inline constexpr HRESULT E_POINTER = detail::Hr(0x80004003);
inline constexpr HRESULT E_ABORT = detail::Hr(0x80004004);
inline constexpr HRESULT E_FAIL = detail::Hr(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = detail::Hr(0x8000FFFF);
inline constexpr HRESULT E_BOUNDS = detail::Hr(0x8000000B);
inline constexpr HRESULT E_ACCESSDENIED = detail::Hr(0x80070005);
inline constexpr HRESULT E_HANDLE = detail::Hr(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = detail::Hr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = detail::Hr(0x80070057);

// Class objects and activation.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = detail::Hr(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = detail::Hr(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = detail::Hr(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = detail::Hr(0x80040151);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = detail::Hr(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = detail::Hr(0x800401F0);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = detail::Hr(0x800401F1);
inline constexpr HRESULT CO_E_CLASSSTRING = detail::Hr(0x800401F3);
inline constexpr HRESULT CO_E_APPNOTFOUND = detail::Hr(0x800401F5);
inline constexpr HRESULT CO_E_DLLNOTFOUND = detail::Hr(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = detail::Hr(0x800401F9);
inline constexpr HRESULT CO_E_OBJNOTCONNECTED = detail::Hr(0x800401FD);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = detail::Hr(0x80080005);
inline constexpr HRESULT RPC_E_CHANGED_MODE = detail::Hr(0x80010106);
inline constexpr HRESULT RPC_E_DISCONNECTED = detail::Hr(0x80010108);
inline constexpr HRESULT SELFREG_E_TYPELIB = detail::Hr(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = detail::Hr(0x80040201);

// Connection points.
inline constexpr HRESULT CONNECT_E_NOCONNECTION = detail::Hr(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = detail::Hr(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = detail::Hr(0x80040202);

// VARIANT and SAFEARRAY.
inline constexpr HRESULT DISP_E_TYPEMISMATCH = detail::Hr(0x80020005);
inline constexpr HRESULT DISP_E_BADVARTYPE = detail::Hr(0x80020008);
inline constexpr HRESULT DISP_E_OVERFLOW = detail::Hr(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = detail::Hr(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = detail::Hr(0x8002000D);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// A Windows system error code (win_error.h) as an HRESULT of the Win32 facility;
// 0 stays S_OK and values that are already HRESULTs pass unchanged.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t code) {
  if (static_cast<HRESULT>(code) <= 0) return static_cast<HRESULT>(code);
  return detail::Hr((code & 0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

// The facility and code fields, as HRESULT_FACILITY and HRESULT_CODE give them.
constexpr std::uint32_t HRESULT_FACILITY(HRESULT hr) {
  return (static_cast<std::uint32_t>(hr) >> 16) & 0x1FFFu;
}
constexpr std::uint32_t HRESULT_CODE(HRESULT hr) {
  return static_cast<std::uint32_t>(hr) & 0xFFFFu;
}

// The text of an HRESULT in UTF-8: the system's message for the well-known
// values, "Unknown error 0x%08X" for the rest.
std::string HResultText(HRESULT hr);

}  // namespace pw::platform::com
