// Marks for the functions a library or program exports by name.
#pragma once

// Everything else stays inside its module (the build hides symbols by default).
#define PW_EXPORT extern "C" __attribute__((visibility("default")))

// The 32-bit exports use the callee-cleans standard calling convention; the
// 64-bit build has one calling convention only.
#if defined(__i386__)
#define PW_STDCALL __attribute__((stdcall))
#else
#define PW_STDCALL
#endif
