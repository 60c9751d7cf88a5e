// How the engine's exports are declared: undecorated C names, and in the 32-bit build the callee-cleans convention.
//
// The public headers need nothing but the standard library, so that a caller
// compiles them with the engine's include folder alone.
#pragma once

#if defined(__i386__)
#define PW5150_CALL __attribute__((stdcall))
#else
#define PW5150_CALL
#endif

// Declares one export; the engine's definition and every caller see this one declaration.
#define PW5150_API extern "C" __attribute__((visibility("default")))
