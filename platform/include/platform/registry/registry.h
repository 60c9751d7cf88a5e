// The registry: predefined keys, the Key handle and its operations.
#pragma once

#include "platform/registry/key.h"
#include "platform/registry/text_arg.h"
#include "platform/registry/types.h"
