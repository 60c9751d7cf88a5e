// The SIGBUS guard of the object mappings: a fixed table of guarded pages and a chained handler.
#include "mapped_record.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace pw::platform::sync {

namespace {

// Enough for every object a process keeps open; a mapping beyond it is refused.
constexpr std::size_t kGuardedPages = 4096;

std::array<std::atomic<std::uintptr_t>, kGuardedPages> g_pages{};
struct sigaction g_previous {};
std::once_flag g_installed;

std::uintptr_t PageOf(const void* address) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
}

bool IsGuarded(std::uintptr_t page) {
  for (const auto& slot : g_pages) {
    if (slot.load(std::memory_order_acquire) == page) return true;
  }
  return false;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (info != nullptr && info->si_code > 0) {
    const std::uintptr_t page = PageOf(info->si_addr);
    if (IsGuarded(page)) {
      // The file behind the page was cut: put zeros in its place and let the
      // touch run again.
      void* zeros = ::mmap(reinterpret_cast<void*>(page), static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)),
                           PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      errno = saved_errno;
      if (zeros != MAP_FAILED) return;
    }
  }
  errno = saved_errno;
  // Not ours: whoever handled it before us does, or the default ends the process.
  if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
    g_previous.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
    return;
  }
  ::signal(signal, SIG_DFL);
  if (info == nullptr || info->si_code <= 0) ::raise(signal);  // sent, not a fault: deliver again
}

void Install() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previous);
}

bool Remember(std::uintptr_t page) {
  for (auto& slot : g_pages) {
    std::uintptr_t empty = 0;
    if (slot.compare_exchange_strong(empty, page, std::memory_order_acq_rel)) return true;
  }
  return false;
}

void Forget(std::uintptr_t page) {
  for (auto& slot : g_pages) {
    std::uintptr_t expected = page;
    if (slot.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return;
  }
}

}  // namespace

void* MapGuarded(int fd, std::size_t length, bool writable) {
  std::call_once(g_installed, Install);
  void* address = ::mmap(nullptr, length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) return nullptr;
  if (!Remember(PageOf(address))) {
    ::munmap(address, length);
    errno = ENOMEM;
    return nullptr;
  }
  return address;
}

void UnmapGuarded(void* address, std::size_t length) {
  if (address == nullptr) return;
  // Forgotten first: once unmapped, the address may go to another mapping.
  Forget(PageOf(address));
  ::munmap(address, length);
}

}  // namespace pw::platform::sync
