// One client's batches over the bus while others flood the service: four clients sending the longest settings texts it takes as fast as they are answered, another account's sixteen at twice their pace, another account's calls of the largest byte arrays beyond what the bus queues, or eight accounts' four each; the batch time as a ratio to the unloaded one before the flood.
//
// Each case times rounds of windows of batches: unloaded ones before the flood
// starts, loaded ones once it floods fully, and unloaded ones again once it
// has stopped and its clients have left the service. It reports the median,
// least and most ratio of a loaded window to the median window before the
// flood (ratio_to_before), and beside it the loaded median's ratio to the
// windows after it (ratio_to_after): on a busy machine the two sides can be
// many times apart, and the ratios apart show that the machine's own load
// moved while the case ran.
//
//   PW5150_FLOOD_ROUNDS       windows on each side (default 5; the CTest smoke pass runs 1)
//   PW5150_FLOOD_WINDOW_MS    least length of a window (default 1000; the smoke pass 100)
//   PW5150_FLOOD_READS        reads of a batch (default 20; the smoke pass 4)
//   PW5150_FLOOD_CONNECTIONS  connections of one account's flood (default 16; the smoke pass 4)
//   PW5150_FLOOD_ACCOUNTS     accounts of the many accounts' flood (default 8; the smoke pass 2)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "call_limits.h"
#include "flood_connection.h"
#include "hal/control_codes.h"
#include "hal/kelhal.h"
#include "hal_bus_bench_support.h"
#include "in_process_service.h"
#include "local_server_activator.h"
#include "other_account.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/variant.h"
#include "testing/child_process.h"

namespace {

using namespace pw;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kBlockSize = 1 << 20;
constexpr int kTextClients = 4;
constexpr const char16_t* kDevice = u"\\\\?\\usb#vid_1234&pid_5150#T#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
// Longer than any step of a run takes (a flood's start, its clients' leaving),
// also on a machine whose cores are all busy; each wait ends as its event comes.
constexpr std::chrono::seconds kLongestStep = hal::testing::kBehindAFlood;

// What a hostile client sends as code 8, each as long as the service accepts
// and one unit longer: a document that reads, one that does not, and one the
// service refuses for its length.
std::vector<std::u16string> FloodTexts() {
  const std::u16string open = u"<Settings>";
  const std::u16string close = u"</Settings>";
  const std::size_t longest = hal::service::kMaxTextUnits;
  const std::u16string blanks(longest - open.size() - close.size(), u' ');
  return {open + blanks + close, open + blanks + u"<Settings", open + blanks + close + u" "};
}

// How much a run times: rounds of windows, each of batches back to back for at
// least the window's length, so that one slow batch or one stall of the
// machine weighs on a window as little as on a batch of that many.
// The floods' own size is the smoke pass's to shrink: on a busy machine
// under the sanitizers every flood's start and every loaded batch takes many
// times as long as alone.
struct RunShape {
  int rounds = 5;
  std::chrono::milliseconds window{1000};
  int reads_per_batch = 20;
  int flood_connections = 16;
  int flood_accounts = 8;
};

RunShape ShapeOfThisRun() {
  const auto setting = [](const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
  };
  RunShape shape;
  shape.rounds = setting("PW5150_FLOOD_ROUNDS", shape.rounds);
  shape.window = std::chrono::milliseconds(setting("PW5150_FLOOD_WINDOW_MS", static_cast<int>(shape.window.count())));
  shape.reads_per_batch = setting("PW5150_FLOOD_READS", shape.reads_per_batch);
  shape.flood_connections = setting("PW5150_FLOOD_CONNECTIONS", shape.flood_connections);
  shape.flood_accounts = setting("PW5150_FLOOD_ACCOUNTS", shape.flood_accounts);
  return shape;
}

double BatchSeconds(hal::IKELHAL& hal, const bench::HalReadBuffers& buffers, const RunShape& shape) {
  const auto start = Clock::now();
  for (int i = 0; i < shape.reads_per_batch; ++i) {
    if (hal.Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 6) != com::S_OK) {
      throw std::runtime_error("Read failed");
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The mean seconds of a batch over a window of `shape`, two batches at least.
double WindowMean(hal::IKELHAL& hal, const bench::HalReadBuffers& buffers, const RunShape& shape) {
  const auto start = Clock::now();
  double seconds = 0;
  int batches = 0;
  do {
    seconds += BatchSeconds(hal, buffers, shape);
    ++batches;
  } while (batches < 2 || Clock::now() - start < shape.window);
  return seconds / batches;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times windows of batches of a connected client of a service in this process
// while `load` runs, against unloaded windows before the load starts; and
// again after it has stopped and the service has let go of its clients (none
// of its calls is still on its way then), so that no unloaded window takes in
// what the load left behind. The ratio is to the windows before: a baseline
// of both sides together stood for neither where the machine's own load moved
// meanwhile (a busy machine's two sides were up to seven times apart, and such
// a run read 0.88 where the loaded windows took three times those before).
// `load` starts what loads the service, once it loads it fully, and returns
// what stops it; `before_service` runs before the service's threads start (a
// process forked beside them could wait for ever on an allocator lock one of
// them held).
//
// Counters: ratio_to_before, the median over the rounds of a loaded window's
// mean batch to the median window before the load (goal: under 2, and every
// batch completes: a refused Read throws), with ratio_min and ratio_max;
// ratio_to_after, the loaded median to the median window after the load (far
// from ratio_to_before: the machine's load moved, or the load left something
// behind); before_ms, after_ms and loaded_ms, the medians of each side.
void TimeBatchesUnder(benchmark::State& state, const std::function<std::function<void()>()>& load,
                      const std::function<void()>& before_service = {}) {
  const RunShape shape = ShapeOfThisRun();
  bench::FakeLldBusRoot setup(kBlockSize);
  hal::testing::OpenPrivateBusToEveryAccount();
  if (before_service) before_service();
  {
    hal::testing::InProcessService service(kDevice);
    hal::bus::InstallLocalServerActivator();
    auto scanner = bench::ConnectedInstance();
    com::LONG status = 0;
    scanner->LockScanner(::getpid(), &status, 1000);
    const bench::HalReadBuffers buffers(kBlockSize, 1);
    const auto windows = [&] {
      std::vector<double> means;
      for (int r = 0; r < shape.rounds; ++r) means.push_back(WindowMean(*scanner, buffers, shape));
      return means;
    };
    // A fresh service's first batch is not one of the unloaded ones.
    BatchSeconds(*scanner, buffers, shape);
    const std::vector<double> before = windows();
    std::vector<double> loaded;
    for (auto _ : state) {
      const auto stop = load();
      loaded = windows();
      stop();
      state.SetIterationTime(Median(loaded));
    }
    // The load's clients are gone from the service: their calls have been read.
    const auto drained_by = Clock::now() + kLongestStep;
    while (service.Instances() > 1) {
      if (Clock::now() > drained_by) throw std::runtime_error("the load's clients did not leave the service");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<double> after = windows();
    const double baseline = Median(before);
    std::vector<double> ratios;
    for (const double seconds : loaded) ratios.push_back(seconds / baseline);
    state.counters["ratio_to_before"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["ratio_to_after"] = Median(loaded) / Median(after);
    state.counters["before_ms"] = baseline * 1000;
    state.counters["after_ms"] = Median(after) * 1000;
    state.counters["loaded_ms"] = Median(loaded) * 1000;
    state.counters["rounds"] = shape.rounds;
    scanner->UnlockScanner(&status);
  }
  com::SetLocalServerActivator({});
}

void BM_BatchUnderTextFlood(benchmark::State& state) {
  std::atomic<bool> stop = false;
  std::atomic<std::uint64_t> texts = 0;
  std::vector<std::thread> senders;
  TimeBatchesUnder(state, [&] {
    for (int i = 0; i < kTextClients; ++i) {
      senders.emplace_back([&] {
        com::CoInitialize(nullptr);
        {
          auto hog = bench::ConnectedInstance();
          std::vector<com::Bstr> texts_to_send;
          for (const auto& text : FloodTexts()) texts_to_send.emplace_back(std::u16string_view(text));
          for (std::size_t n = 0; !stop; ++n) {
            com::VARIANT none{};
            com::VARIANT none_out{};
            com::Bstr out;
            hog->Control(hal::KELHAL_CC_SET_CURRENT, texts_to_send[n % texts_to_send.size()].Get(), out.Put(), &none,
                         &none_out);
            ++texts;
          }
        }
        com::CoUninitialize();
      });
    }
    // The senders are at work before the batches are timed.
    const auto at_work_by = Clock::now() + kLongestStep;
    while (texts < kTextClients) {
      if (Clock::now() > at_work_by) throw std::runtime_error("the text senders did not all send");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::function<void()>([&] {
      stop = true;
      for (auto& sender : senders) sender.join();
    });
  });
  state.counters["texts_sent"] = static_cast<double>(texts.load());
}

BENCHMARK(BM_BatchUnderTextFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Another account's `count` connections, each sending the longest text the
// service takes twice as often as its pace lets through, none waiting for an
// answer; until killed. Writes a byte to `started` once every connection has sent.
int FloodAsOtherAccount(int started, int count) {
  std::vector<std::unique_ptr<hal::testing::FloodConnection>> connections;
  for (int c = 0; c < count; ++c) {
    connections.push_back(std::make_unique<hal::testing::FloodConnection>());
    if (!connections.back()->Create()) return 1;
  }
  const std::u16string longest(hal::service::kMaxTextUnits, u'x');
  const hal::service::CallLimits limits;
  // As a flood that has gone on for a while: each connection's burst spent and
  // every place it may take filled (with some over, for calls let go while it
  // sends), and all it sent taken in.
  const std::size_t filling = limits.pacing.burst_units / longest.size() + limits.queued_per_client + 4;
  for (auto& connection : connections) {
    for (std::size_t i = 0; i < filling; ++i) connection->Send(longest);
    connection->TakenIn();
  }
  const char byte = 1;
  if (::write(started, &byte, 1) != 1) return 3;
  const auto period = std::chrono::nanoseconds(std::chrono::seconds(1)) * longest.size() /
                      limits.pacing.units_per_second / 2;
  for (auto next = Clock::now();; next += period) {
    for (auto& connection : connections) connection->Send(longest);
    std::this_thread::sleep_until(next + period);
  }
}

// Times batches while another account floods the service: its process runs
// `flood`, forked before the service's threads start, and writes a byte to the
// descriptor it is given once it floods; the batches start then.
void TimeBatchesUnderOtherAccountsFlood(benchmark::State& state, const std::function<int(int)>& flood) {
  std::optional<hal::testing::OtherAccountProcess> other;
  int started[2] = {-1, -1};
  TimeBatchesUnder(
      state,
      [&] {
        pw::testing::ChildProcess& flooder = other->Start();
        const std::string not_flooding = pw::testing::AwaitByte(started[0], flooder, kLongestStep);
        ::close(started[0]);
        if (!not_flooding.empty()) throw std::runtime_error("the flood did not start: " + not_flooding);
        return std::function<void()>([&flooder] { flooder.Kill(); });
      },
      [&] {
        if (::pipe(started) != 0) throw std::runtime_error("no pipe");
        other.emplace([&] {
          ::close(started[0]);
          return flood(started[1]);
        });
        ::close(started[1]);
      });
}

void BM_BatchUnderAccountFlood(benchmark::State& state) {
  const int connections = ShapeOfThisRun().flood_connections;
  TimeBatchesUnderOtherAccountsFlood(state,
                                     [connections](int started) { return FloodAsOtherAccount(started, connections); });
  state.counters["connections"] = connections;
}

BENCHMARK(BM_BatchUnderAccountFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kLargestCallConnections = 10;
constexpr int kLargestCallsOutstanding = 17;

// Another account's ten connections each keeping seventeen calls outstanding
// with a byte array of the most a call may carry (170 MiB in all, more than the
// system bus queues toward one connection, 127 MiB), each sent again as soon
// as it is answered or refused: the service must read the flood off the bus
// faster than it comes, or the bus refuses everyone's calls to it
// (LimitsExceeded; the client sends again, and its batch shows the wait).
// Goal: every batch completes, under 2x unloaded before.
void BM_BatchUnderLargestCallsFlood(benchmark::State& state) {
  TimeBatchesUnderOtherAccountsFlood(state, [](int started) {
    std::vector<std::unique_ptr<hal::testing::FloodConnection>> connections;
    for (int c = 0; c < kLargestCallConnections; ++c) {
      connections.push_back(std::make_unique<hal::testing::FloodConnection>());
      if (!connections.back()->Create()) return 1;
    }
    hal::bus::WireVariant largest = hal::testing::FloodConnection::Empty();
    std::get<1>(largest) = com::VT_ARRAY | com::VT_UI1;
    std::get<4>(largest).assign(hal::service::kMaxCallBytes, 0x5A);
    // Timed once the flood's first round has all come to the service: a flood
    // that has gone on for a while, past the one burst that fills the bus.
    std::atomic<int> in = 0;
    for (auto& connection : connections) {
      connection->KeepSending(kLargestCallsOutstanding, {}, largest, [&in, started] {
        const char byte = 1;
        if (++in == kLargestCallConnections && ::write(started, &byte, 1) != 1) std::_Exit(3);
      });
    }
    ::pause();
    return 0;
  });
}

BENCHMARK(BM_BatchUnderLargestCallsFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Eight accounts (one user can be many: subordinate uids, containers) of
// state.range(0) connections each, every account filling its share of the
// service's places: another account's batch still finds room (goal: under 2x
// unloaded before).
void BM_BatchUnderManyAccountsFlood(benchmark::State& state) {
  const int connections = static_cast<int>(state.range(0));
  const int accounts = ShapeOfThisRun().flood_accounts;
  std::vector<std::unique_ptr<hal::testing::OtherAccountProcess>> others;
  std::vector<int> started;
  std::vector<pw::testing::ChildProcess*> flooders;
  TimeBatchesUnder(
      state,
      [&] {
        for (std::size_t a = 0; a < others.size(); ++a) {
          flooders.push_back(&others[a]->Start());
          const std::string not_flooding = pw::testing::AwaitByte(started[a], *flooders.back(), kLongestStep);
          ::close(started[a]);
          if (!not_flooding.empty()) {
            throw std::runtime_error("flood " + std::to_string(a) + " did not start: " + not_flooding);
          }
        }
        return std::function<void()>([&] {
          for (auto* flooder : flooders) flooder->Kill();
        });
      },
      [&] {
        for (int a = 0; a < accounts; ++a) {
          int pipe_ends[2];
          if (::pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
          started.push_back(pipe_ends[0]);
          // Accounts the system knows (daemon, bin, ...): the bus refuses one it cannot look up.
          others.push_back(std::make_unique<hal::testing::OtherAccountProcess>(
              [&started, write_end = pipe_ends[1], connections] {
                for (const int read_end : started) ::close(read_end);
                return FloodAsOtherAccount(write_end, connections);
              },
              static_cast<uid_t>(1 + a)));
          ::close(pipe_ends[1]);
        }
      });
  state.counters["accounts"] = accounts;
}

BENCHMARK(BM_BatchUnderManyAccountsFlood)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
