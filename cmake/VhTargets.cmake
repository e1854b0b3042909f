# Helpers that give every subsystem the same shape:
#   <folder>/            sources of the library target
#   <folder>/tests/      GoogleTest sources, one executable per subsystem
#   bench/<subsystem>/   Google Benchmark sources, one executable per subsystem
#
# vh_add_library(<target> DIRS <dir>... [DEPS <target>...] [SYSTEM_LIBS <lib>...])
#   Builds a static library from every *.cpp in DIRS (relative to the calling
#   folder). Includes are written from the repository root:
#   #include "runtime/gc/GCHeap.h".
function(vh_add_library target)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS;SYSTEM_LIBS" ${ARGN})
    set(sources)
    foreach(dir ${ARG_DIRS})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        # A subsystem whose folder has no sources yet still exists as a
        # target, so that its dependents can name it.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_compile_options(${target} PRIVATE ${VH_COMMON_FLAGS} ${VH_OPT_FLAGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
endfunction()

# vh_add_tests(<prefix> DIRS <dir>... DEPS <target>...)
#   One test executable <prefix>_tests (dots become underscores); every test
#   is registered with CTest as "<prefix>.<Suite>.<Name>" so that
#   `ctest -R '^gc\.'` runs one area. A prefix may nest: "gc.platform".
function(vh_add_tests prefix)
    if(NOT VH_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
    set(sources)
    foreach(dir ${ARG_DIRS})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        return()
    endif()
    string(REPLACE "." "_" exe "${prefix}_tests")
    add_executable(${exe} ${sources})
    target_compile_options(${exe} PRIVATE ${VH_COMMON_FLAGS} ${VH_OPT_FLAGS})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${exe}
        TEST_PREFIX "${prefix}."
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT
            "ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# vh_add_benchmarks(<subsystem> DEPS <target>... [SYSTEM_LIBS <lib>...])
#   Builds bench/<subsystem>/*.cpp into bench_<subsystem>. Built by CI, run by
#   hand from the release build (scripts/bench.sh). With the tests, the whole
#   program also runs once as the CTest test "<subsystem>.Benchmarks.Smoke" in
#   smoke mode (VH_BENCH_SMOKE=1: tiny minimum time and workloads, see
#   bench/BenchSmoke.h), so a benchmark that crashes fails CI; its timings
#   mean nothing there.
function(vh_add_benchmarks subsystem)
    cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(bench_${subsystem} ${sources})
    target_compile_options(bench_${subsystem} PRIVATE ${VH_COMMON_FLAGS} ${VH_OPT_FLAGS})
    target_link_libraries(bench_${subsystem} PRIVATE ${ARG_DEPS} ${ARG_SYSTEM_LIBS} benchmark::benchmark benchmark::benchmark_main)
    if(VH_BUILD_TESTS)
        add_test(NAME ${subsystem}.Benchmarks.Smoke
                 COMMAND bench_${subsystem} --benchmark_min_time=0.0001)
        set_tests_properties(${subsystem}.Benchmarks.Smoke PROPERTIES ENVIRONMENT
            "VH_BENCH_SMOKE=1;ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
endfunction()
