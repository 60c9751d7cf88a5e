// Marks the classes and functions of the shared platform-state library, which every module reaches as one.
#pragma once

// What Windows keeps once per process (thread message queues, global memory)
// lives in one shared library; its entry points stay visible across modules
// while everything else of the static platform layers is module-private.
#define PW_SHARED_STATE __attribute__((visibility("default")))
