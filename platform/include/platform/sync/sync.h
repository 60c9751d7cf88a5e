// The named kernel objects layer: events, semaphores, waits and thread message queues.
#pragma once

#include "platform/sync/last_error.h"
#include "platform/sync/message_queue.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/sync/wait.h"
#include "platform/sync/waitable.h"
