// Cost of registry reads and writes on a hive of realistic size.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/registry.h"
#include "temporary_root.h"

namespace {

using namespace pw::registry;

// A temporary $PW5150_ROOT for the run, holding a hive of many keys.
class Fixture {
 public:
  Fixture() {
    const std::filesystem::path& root = root_.path();
    // Written as a person would, in one go: through the API each key would
    // cost a whole-file replace.
    std::filesystem::create_directories(root / "registry");
    std::ofstream out(root / "registry" / "machine.reg");
    out << "PW5150 registry hive 1\n";
    for (int i = 0; i < 2000; ++i) {
      out << "[SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6}\\" << i << "]\n"
          << "\"FriendlyName\"=\"Quillon Pagewell 5150\"\n\"STI_ESC\"=dword:00000000\n";
    }
  }


 private:
  pw::bench::TemporaryRoot root_;
};

Fixture& Hive() {
  static Fixture fixture;
  return fixture;
}

// An unchanged hive is not parsed again: a read costs a stat and a lookup.
void BM_ReadUnchangedHive(benchmark::State& state) {
  Hive();
  Key key;
  key.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6}\\1234");
  std::u16string name;
  for (auto _ : state) {
    key.GetString(u"FriendlyName", name);
    benchmark::DoNotOptimize(name);
  }
}
BENCHMARK(BM_ReadUnchangedHive);

// A write stores the whole hive with an atomic replace.
void BM_WriteValue(benchmark::State& state) {
  Hive();
  Key key;
  key.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6}\\7", KEY_ALL_ACCESS);
  std::uint32_t n = 0;
  for (auto _ : state) key.SetDword(u"Counter", ++n);
}
BENCHMARK(BM_WriteValue);

}  // namespace
