// Leak-checker suppressions for the relay tests: the bus library drops its half-made connection when it cannot connect.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:sd_bus_new\n";
}
