# Build helpers shared by every folder of the stack.

# pw_add_test(<name> [RUNS_PROGRAMS] [PROCESSORS <n>] [SEPARATE_FILES] [WHOLE] SOURCES <files...> [LIBS <targets...>])
# One GoogleTest program; each of its tests becomes a CTest test that runs in
# its own process with its own temporary $PW5150_ROOT (see tests/support).
# WHOLE: a program of quick tests instead runs whole, as one CTest test
# `<name>.whole`, in one process and in a shuffled order (each test still gets a
# root of its own from the test main): starting a process for each of its tests
# would cost more than running them, above all under the 32-bit emulator.
# RUNS_PROGRAMS: its tests run whole programs of the stack (a scan, the service,
# a bus), each busy on about two cores at once, so CTest counts two processors
# for each and `ctest -j` on a small machine does not run them past their limit;
# PROCESSORS: the cores its tests keep busy where that is more than two.
# Its files are compiled in batches (a unity build): GoogleTest's and the stack's
# headers are then read once per batch, which takes about a third off building
# the tests. SEPARATE_FILES: its files give the same names to their own helpers
# and are compiled one by one.
function(pw_add_test name)
  cmake_parse_arguments(ARG "RUNS_PROGRAMS;SEPARATE_FILES;WHOLE" "PROCESSORS" "SOURCES;LIBS" ${ARGN})
  set(cost "")
  if(ARG_PROCESSORS)
    set(cost PROCESSORS ${ARG_PROCESSORS})
  elseif(ARG_RUNS_PROGRAMS)
    set(cost PROCESSORS 2)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} pw_test_main GTest::gmock)
  # A test file is glue around the code it tests, which keeps its optimisation:
  # unoptimised, the glue compiles in about three quarters of the time.
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
  if(NOT ARG_SEPARATE_FILES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  endif()
  if(ARG_WHOLE)
    add_test(NAME ${name}.whole COMMAND ${name} --gtest_shuffle)
    set_tests_properties(${name}.whole PROPERTIES TIMEOUT 300 ${cost})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 300 ${cost})
  endif()
endfunction()

# pw_add_bench(<name> SOURCES <files...> [LIBS <targets...>] [SMOKE_ARGS <args...>])
# Benchmarks run by hand; CTest only checks that each runs one short pass
# (SMOKE_ARGS narrows that pass, e.g. to one case of a costly benchmark).
function(pw_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SMOKE_ARGS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  # pw_test_processes: where a benchmark's temporary root goes (bench/temporary_root.h).
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} pw_test_processes benchmark::benchmark benchmark::benchmark_main)
  add_test(NAME ${name}.smoke COMMAND ${name} --benchmark_min_time=0.001 ${ARG_SMOKE_ARGS})
  set_tests_properties(${name}.smoke PROPERTIES LABELS bench TIMEOUT 300)
endfunction()
