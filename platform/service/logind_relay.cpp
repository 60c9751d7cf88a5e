// The relay's thread: logind's signals on the stack's bus, checked for their sender and passed on as controls.
#include "platform/service/logind_relay.h"

#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "logind_events.h"
#include "logind_queries.h"
#include "platform/unique_fd.h"

namespace pw::platform::service {

namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";

// The signals the relay listens to. Senders are checked by the relay itself:
// a rule only narrows what the bus delivers.
const char* const kMatchRules[] = {
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.freedesktop.login1'",
    "type='signal',interface='org.freedesktop.login1.Manager',path='/org/freedesktop/login1'",
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/freedesktop/login1/seat/seat0',arg0='org.freedesktop.login1.Seat'",
    "type='signal',interface='org.freedesktop.login1.Session',member='Lock'",
    "type='signal',interface='org.freedesktop.login1.Session',member='Unlock'",
};

std::unique_ptr<sdbus::IConnection> ConnectToBus() {
  const char* address = std::getenv("PW5150_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return sdbus::createSessionBusConnectionWithAddress(address);
  return sdbus::createSystemBusConnection();
}

}  // namespace

class LogindRelay::Impl {
 public:
  Impl(ControlHandler handler, std::unique_ptr<sdbus::IConnection> connection, UniqueFd wake)
      : handler_(std::move(handler)), connection_(std::move(connection)), wake_(std::move(wake)) {
    for (const char* rule : kMatchRules) {
      slots_.push_back(connection_->addMatch(rule, [this](sdbus::Message& message) { OnSignal(message); }));
    }
    owner_ = logind::NameOwner(*connection_, logind::kName);
    thread_ = std::thread([this] { Run(); });
  }

  ~Impl() {
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof(one));
    thread_.join();
    // The match slots go before the connection they belong to.
    slots_.clear();
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

 private:
  void Run() {
    try {
      Refresh();
      while (!stopping_) {
        while (!stopping_ && connection_->processPendingRequest()) {
        }
        if (stopping_) break;
        const auto data = connection_->getEventLoopPollData();
        pollfd fds[2] = {{data.fd, static_cast<short>(data.events), 0}, {wake_.get(), POLLIN, 0}};
        if (::poll(fds, 2, data.getPollTimeout()) < 0 && errno != EINTR) break;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
          // Take what the bus sent before it went; then nothing more can come.
          while (!stopping_ && connection_->processPendingRequest()) {
          }
          break;
        }
      }
    } catch (const sdbus::Error&) {
      // The bus went away: no more news, and nobody to tell it to but the
      // owner, who finds the relay quiet from now on.
    }
  }

  // A fresh picture of the sessions from the current logind.
  void Refresh() {
    if (owner_.empty()) return;
    auto sessions = logind::Sessions(*connection_, owner_, stopping_);
    if (stopping_) return;
    events_.Reset(std::move(sessions), logind::ActiveSession(*connection_, owner_));
  }

  void OnSignal(sdbus::Message& message) {
    // Nothing may leave through the bus library's C callback.
    try {
      Dispatch(message);
    } catch (...) {
    }
  }

  void Dispatch(sdbus::Message& message) {
    const std::string interface = message.getInterfaceName();
    const std::string member = message.getMemberName();
    if (interface == kBusName) {
      if (member == "NameOwnerChanged" && message.getSender() == kBusName) OnOwnerChanged(message);
      return;
    }
    if (owner_.empty() || message.getSender() != owner_) return;
    if (interface == logind::kManagerInterface) {
      OnManagerSignal(message, member);
    } else if (interface == logind::kSessionInterface) {
      Tell(member == "Lock" ? events_.Lock() : member == "Unlock" ? events_.Unlock() : std::vector<Control>{});
    } else if (member == "PropertiesChanged" && message.getPath() == logind::kSeatPath) {
      OnSeatChanged(message);
    }
  }

  void OnOwnerChanged(sdbus::Message& message) {
    std::string name, old_owner, new_owner;
    message >> name >> old_owner >> new_owner;
    if (name != logind::kName) return;
    owner_ = new_owner;
    Refresh();
  }

  void OnManagerSignal(sdbus::Message& message, const std::string& member) {
    if (member == "PrepareForSleep") {
      bool going_to_sleep = false;
      message >> going_to_sleep;
      Tell(events_.PrepareForSleep(going_to_sleep));
    } else if (member == "SessionNew") {
      std::string id;
      sdbus::ObjectPath path;
      message >> id >> path;
      Tell(events_.SessionNew(id, logind::SessionRemote(*connection_, owner_, path).value_or(false)));
    } else if (member == "SessionRemoved") {
      std::string id;
      sdbus::ObjectPath path;
      message >> id >> path;
      // A session the relay never saw is asked about while logind may still
      // answer; a session already gone counts as local.
      const bool remote = !events_.Knows(id) && logind::SessionRemote(*connection_, owner_, path).value_or(false);
      Tell(events_.SessionRemoved(id, remote));
    }
  }

  void OnSeatChanged(sdbus::Message& message) {
    std::string interface;
    std::map<std::string, sdbus::Variant> changed;
    std::vector<std::string> invalidated;
    message >> interface >> changed >> invalidated;
    if (interface != logind::kSeatInterface) return;
    if (const auto active = changed.find("ActiveSession"); active != changed.end()) {
      Tell(events_.ActiveSession(logind::ActiveSessionId(active->second)));
    } else {
      for (const auto& property : invalidated) {
        if (property == "ActiveSession") Tell(events_.ActiveSession(logind::ActiveSession(*connection_, owner_)));
      }
    }
  }

  void Tell(const std::vector<Control>& controls) {
    for (const Control& control : controls) {
      if (stopping_) return;
      handler_(control.control, control.event_type, std::u16string());
    }
  }

  ControlHandler handler_;
  std::unique_ptr<sdbus::IConnection> connection_;
  UniqueFd wake_;
  std::vector<sdbus::Slot> slots_;
  std::atomic<bool> stopping_{false};
  std::string owner_;  // unique name of logind; empty while it is not on the bus
  LogindEvents events_;
  std::thread thread_;
};

LogindRelay::LogindRelay(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LogindRelay::~LogindRelay() = default;

std::unique_ptr<LogindRelay> LogindRelay::Start(ControlHandler handler, std::string& error) {
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) {
    error = "logind relay: no wake-up descriptor";
    return nullptr;
  }
  try {
    auto impl = std::make_unique<Impl>(std::move(handler), ConnectToBus(), std::move(wake));
    return std::make_unique<LogindRelay>(Key(), std::move(impl));
  } catch (const sdbus::Error& failure) {
    error = "logind relay: cannot listen on the bus: " + failure.getName() + ": " + failure.getMessage();
    return nullptr;
  } catch (const std::system_error& failure) {
    error = std::string("logind relay: cannot start its thread: ") + failure.what();
    return nullptr;
  }
}

}  // namespace pw::platform::service
