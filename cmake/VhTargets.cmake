# Helpers that give every subsystem the same shape:
#   <folder>/            sources of the library target
#   <folder>/tests/      GoogleTest sources, one executable per subsystem
#   bench/<subsystem>/   Google Benchmark sources, one executable per subsystem
#
# Unity builds (VH_UNITY, on by default): every target made here compiles its
# sources in batches, each batch one translation unit, so that the headers
# they share are read once per batch rather than once per file. Test and
# benchmark programs take 32 files to a unit; libraries 32 in the sanitizer
# build, whose cold build CI pays for, and 16 elsewhere, as the release
# build's measured speed depends on which files share a unit; the
# sanitizer build's hot libraries (compiled at VH_SANITIZE_HOT_OPT, where
# a larger unit costs far more code generation) keep 16 too. The sizes were
# chosen by measuring a cold build's compile time (docs/builds.md,
# Builds). A file that cannot share a unit is listed in
# cmake/unity-skip.txt with a one-line reason and compiles alone.
# The clang fuzz build, which compiles only what one fuzz target needs, keeps
# one unit per file: clang's unused-member warnings see a whole class in a
# batch and fail files that pass alone.
if(VH_FUZZ)
    option(VH_UNITY "Compile each target's sources in batches (unity build)" OFF)
else()
    option(VH_UNITY "Compile each target's sources in batches (unity build)" ON)
endif()
if(VH_SANITIZE)
    set(VH_UNITY_BATCH_LIBRARY 32 CACHE STRING "Sources per unity batch of a library")
else()
    set(VH_UNITY_BATCH_LIBRARY 16 CACHE STRING "Sources per unity batch of a library")
endif()
set(VH_UNITY_BATCH_HOT 16 CACHE STRING "Sources per unity batch of a hot library (VH_SANITIZE_HOT_LIBRARIES)")
set(VH_UNITY_BATCH_TESTS 32 CACHE STRING "Sources per unity batch of a test or benchmark program")
set(VH_TEST_BATCH_SUITES 8 CACHE STRING "Neighbouring test suites run in one process, one CTest entry")
set(VH_UNITY_SKIP_FILE ${CMAKE_CURRENT_LIST_DIR}/unity-skip.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VH_UNITY_SKIP_FILE})
file(STRINGS ${VH_UNITY_SKIP_FILE} vh_unity_skip_lines REGEX "^[^#]")
set(VH_UNITY_SKIP)
foreach(line ${vh_unity_skip_lines})
    string(REGEX MATCH "^[^ \t]+" path "${line}")
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
        message(WARNING "cmake/unity-skip.txt names ${path}, which does not exist")
    endif()
    list(APPEND VH_UNITY_SKIP ${PROJECT_SOURCE_DIR}/${path})
endforeach()

# vh_batch_sources(<target> <batch size> [BY_FOLDER]): the unity build of one
# target. The skip list is applied when the calling folder's CMakeLists.txt
# ends, so that sources it adds after the helper (generated tables) are seen
# too. BY_FOLDER batches each source folder on its own (a folder's files in
# name order, <batch size> to a unit), so that adding or changing a file in
# one folder recompiles units of that folder only; without it the batches run
# across the target's folders and a file added in one shifts the next ones.
function(vh_batch_sources target batch)
    if(NOT VH_UNITY)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    set(by_folder OFF)
    if("BY_FOLDER" IN_LIST ARGN)
        set(by_folder ON)
        set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    endif()
    cmake_language(EVAL CODE "cmake_language(DEFER CALL vh_unity_skip [[${target}]] ${batch} ${by_folder})")
endfunction()

# Generated sources (the libraries' tables and thunks) compile alone too:
# they are the largest units and need no headers their neighbours share.
function(vh_unity_skip target batch by_folder)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
        cmake_path(SET path NORMALIZE "${source}")
        get_source_file_property(generated ${source} GENERATED)
        if(path IN_LIST VH_UNITY_SKIP OR generated)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        elseif(by_folder)
            # A source in GROUP mode without a group compiles alone, as a
            # skipped one does.
            cmake_path(GET path PARENT_PATH folder)
            cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
            string(MAKE_C_IDENTIFIER "${folder}" folder_id)
            list(APPEND vh_folders ${folder_id})
            list(APPEND vh_folder_${folder_id} ${source})
        endif()
    endforeach()
    if(NOT by_folder)
        return()
    endif()
    list(REMOVE_DUPLICATES vh_folders)
    foreach(folder_id ${vh_folders})
        list(SORT vh_folder_${folder_id})
        set(index 0)
        foreach(source ${vh_folder_${folder_id}})
            math(EXPR unit "${index} / ${batch}")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES UNITY_GROUP "${folder_id}_${unit}")
            math(EXPR index "${index} + 1")
        endforeach()
    endforeach()
endfunction()

# Precompiled headers (VH_PCH, on by default): GoogleTest's and GoogleMock's
# headers are parsed once for the whole build, into vh_pch_gtest, and every
# test program reuses them; the flags of all test programs are the same, so
# one precompiled header serves them all (but VH_SANITIZE_TEST_OPT_EXEMPT's
# at another level, which parse the headers themselves).
option(VH_PCH "Precompile GoogleTest's headers once for every test program" ON)
function(vh_gtest_pch)
    if(TARGET vh_pch_gtest)
        return()
    endif()
    set(source ${PROJECT_BINARY_DIR}/pch/GTestPch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own unit: GoogleTest, nothing else.\n")
    add_library(vh_pch_gtest OBJECT ${source})
    target_compile_options(vh_pch_gtest PRIVATE ${VH_COMMON_FLAGS} ${VH_TEST_PROGRAM_OPT_FLAGS})
    target_link_libraries(vh_pch_gtest PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(vh_pch_gtest PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# vh_asan_inline(<target>)
#   A target listed in VH_ASAN_INLINE_TARGETS keeps the address sanitizer's
#   inline checks where VH_ASAN_CALLS would make them calls.
function(vh_asan_inline target)
    if(VH_ASAN_INLINE_FLAGS AND target IN_LIST VH_ASAN_INLINE_TARGETS)
        target_compile_options(${target} PRIVATE ${VH_ASAN_INLINE_FLAGS})
    endif()
endfunction()

# vh_add_library(<target> DIRS <dir>... [DEPS <target>...] [SYSTEM_LIBS <lib>...]
#                [UNITY_BY_FOLDER])
#   Builds a static library from every *.cpp in DIRS (relative to the calling
#   folder). Includes are written from the repository root:
#   #include "runtime/gc/GCHeap.h". UNITY_BY_FOLDER
#   batches each folder on its own (vh_batch_sources): for a target of many
#   folders edited apart, such as the game's.
function(vh_add_library target)
    cmake_parse_arguments(ARG "UNITY_BY_FOLDER" "" "DIRS;DEPS;SYSTEM_LIBS" ${ARGN})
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
    set(batch ${VH_UNITY_BATCH_LIBRARY})
    if(VH_HOT_OPT_FLAGS AND target IN_LIST VH_SANITIZE_HOT_LIBRARIES)
        target_compile_options(${target} PRIVATE ${VH_HOT_OPT_FLAGS})
        set(batch ${VH_UNITY_BATCH_HOT})
    endif()
    if(VH_FUZZ AND target IN_LIST VH_FUZZ_UNTRACED_LIBRARIES)
        target_compile_options(${target} PRIVATE -fno-sanitize-coverage=trace-cmp)
    elseif(VH_FUZZ AND VH_FUZZ_IGNORELIST)
        target_compile_options(${target} PRIVATE -fsanitize-coverage-ignorelist=${VH_FUZZ_IGNORELIST})
    endif()
    if(VH_FUZZ AND VH_FUZZ_UNTRACED_SOURCES)
        foreach(source ${sources})
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
            cmake_path(NORMAL_PATH relative)
            if(relative IN_LIST VH_FUZZ_UNTRACED_SOURCES)
                set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
            endif()
        endforeach()
    endif()
    vh_asan_inline(${target})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
    set(by_folder)
    if(ARG_UNITY_BY_FOLDER)
        set(by_folder BY_FOLDER)
    endif()
    vh_batch_sources(${target} ${batch} ${by_folder})
endfunction()

# The GL driver's own leaks (scripts/lsan-driver.supp), suppressed in every
# test and smoke run: any of them may make a context. Which suppressions
# matched is not printed: the main program's runs that the tests read (one
# line of error, say) stay as a user sees them.
set(VH_LSAN_DRIVER "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-driver.supp:print_suppressions=0")

# gtest_discover_tests hands a property's value on as a list, so a test
# sees only the first of several variables (ASAN_OPTIONS). The sanitizer
# build's test programs therefore carry the suppressions and the undefined
# behaviour options themselves, as the defaults the sanitizers ask a
# program for, written from the same file.
if(VH_SANITIZE)
    set(vh_lsan_file ${PROJECT_SOURCE_DIR}/scripts/lsan-driver.supp)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vh_lsan_file})
    file(READ ${vh_lsan_file} vh_lsan_suppressions)
    set(VH_SANITIZER_DEFAULTS ${PROJECT_BINARY_DIR}/gen/test/SanitizerDefaults.cpp)
    file(CONFIGURE OUTPUT ${VH_SANITIZER_DEFAULTS} @ONLY CONTENT [==[
// Written by cmake/VhTargets.cmake from scripts/lsan-driver.supp.
#include <cstdlib>
#include <string>
extern "C" const char* __lsan_default_suppressions()
{
    return R"suppressions(@vh_lsan_suppressions@)suppressions";
}
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
// The leak checker finds a thread's dynamic TLS blocks (those of libraries
// loaded later, such as the GL driver) by guessing: a block that starts 16
// bytes into a page is taken for one with a size header in front, and that
// "header" is read as its bounds. This C library allocates those blocks
// with malloc, so one that merely lands there gives bounds of garbage and
// the checker's tracer crashes at exit (which run hit it depended on the
// heap's layout alone). The blocks are heap chunks the thread's TLS vector
// points to, so the checker still scans them as heap without the guess.
// Children (the main program run by the end-to-end tests) inherit the
// option through the environment.
// Weak: a test program with options of its own (SanitizerOptions.cpp) gives
// them in place of these, and carries this one itself.
static constexpr const char* kNoDynamicTlsGuess = "intercept_tls_get_addr=0";
extern "C" __attribute__((weak)) const char* __asan_default_options()
{
    return kNoDynamicTlsGuess;
}
// The GL driver's shader cache writes its entries from a thread of its own,
// and its software rasteriser keeps a pool of render threads; one still at
// work when the leak checker stopped the threads at exit made the checker's
// tracer crash (a test that passed then failed). No test needs the cache or
// more than one render thread, so test programs start with one and without
// the other.
__attribute__((constructor)) static void quietDriverThreads()
{
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("LP_NUM_THREADS", "1", 0);
    const char* given = getenv("ASAN_OPTIONS");
    const std::string options = given && *given ? std::string(given) + ":" + kNoDynamicTlsGuess : kNoDynamicTlsGuess;
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}
]==])
endif()

# vh_use_sanitizer_defaults(<target>)
#   The sanitizer build's programs that run under CTest (tests, benchmark
#   smoke runs, fuzz replays) carry the defaults above; elsewhere, nothing.
#   The file is compiled once (vh_sanitizer_defaults) and its object linked
#   into each of them.
function(vh_use_sanitizer_defaults target)
    if(VH_SANITIZER_DEFAULTS)
        if(NOT TARGET vh_sanitizer_defaults)
            add_library(vh_sanitizer_defaults OBJECT ${VH_SANITIZER_DEFAULTS})
            target_compile_options(vh_sanitizer_defaults PRIVATE ${VH_COMMON_FLAGS} ${VH_TEST_OPT_FLAGS})
        endif()
        target_link_libraries(${target} PRIVATE vh_sanitizer_defaults)
    endif()
endfunction()

# vh_add_tests(<prefix> DIRS <dir>... DEPS <target>... [ALONE <Suite>...] [UNITY_BY_FOLDER])
#   One test executable <prefix>_tests (dots become underscores); up to eight
#   (VH_TEST_BATCH_SUITES) neighbouring suites are registered with CTest as one entry,
#   "<prefix>.<Suite>+<Suite>...", that runs them in one process
#   (cmake/VhTestGroups.cmake), so that `ctest -R '^gc\.'` runs one area. A
#   prefix may nest: "gc.platform". The tests of an ALONE suite each run in a
#   process of their own, as "<prefix>.<Suite>.<Name>": list a suite there
#   when its tests change what a process keeps (environment variables, hooks
#   or settings that are read once), or when the suite is so long (a minute
#   or more) that one process for it would hold up a two-core run.
#   UNITY_BY_FOLDER as for vh_add_library.
set(VH_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VhTestGroups.cmake)
function(vh_add_tests prefix)
    if(NOT VH_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "UNITY_BY_FOLDER" "" "DIRS;DEPS;ALONE" ${ARGN})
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
    set(opt_flags ${VH_TEST_PROGRAM_OPT_FLAGS})
    if(exe IN_LIST VH_SANITIZE_TEST_OPT_EXEMPT)
        set(opt_flags ${VH_TEST_OPT_FLAGS})
    endif()
    target_compile_options(${exe} PRIVATE ${VH_COMMON_FLAGS} ${opt_flags})
    vh_asan_inline(${exe})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    vh_use_sanitizer_defaults(${exe})
    set(by_folder)
    if(ARG_UNITY_BY_FOLDER)
        set(by_folder BY_FOLDER)
    endif()
    vh_batch_sources(${exe} ${VH_UNITY_BATCH_TESTS} ${by_folder})
    # A header precompiled at another level is invalid for the unit.
    if(VH_PCH AND opt_flags STREQUAL VH_TEST_PROGRAM_OPT_FLAGS)
        vh_gtest_pch()
        target_precompile_headers(${exe} REUSE_FROM vh_pch_gtest)
    endif()
    vh_group_tests(${exe} ${prefix}
        ALONE ${ARG_ALONE}
        ENVIRONMENT
            "ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=1:abort_on_error=0"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" "${VH_LSAN_DRIVER}")
endfunction()

# vh_group_tests(<program> <prefix> [ALONE <Suite>...] [ENVIRONMENT <var=value>...])
#   The program's tests are listed when CTest starts (as the program is then
#   built) and again whenever the program or the grouping script is newer
#   than the list.
function(vh_group_tests exe prefix)
    cmake_parse_arguments(ARG "" "" "ALONE;ENVIRONMENT" ${ARGN})
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake)
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_groups.cmake)
    set(environment)
    foreach(variable IN LISTS ARG_ENVIRONMENT)
        string(APPEND environment " [==[${variable}]==]")
    endforeach()
    file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[$<TARGET_FILE:${exe}>]==])
    if(NOT EXISTS [==[${tests_file}]==] OR
       NOT [==[${tests_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${exe}>]==] OR
       NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
       NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${VH_TEST_GROUPS_SCRIPT}]==])
        include([==[${VH_TEST_GROUPS_SCRIPT}]==])
        vh_write_test_groups(
            EXECUTABLE [==[$<TARGET_FILE:${exe}>]==]
            PREFIX [==[${prefix}]==]
            OUTPUT [==[${tests_file}]==]
            BATCH ${VH_TEST_BATCH_SUITES}
            WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
            ALONE ${ARG_ALONE}
            ENVIRONMENT${environment})
    endif()
    include([==[${tests_file}]==])
else()
    add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# vh_add_benchmarks(<subsystem> DEPS <target>... [SYSTEM_LIBS <lib>...])
#   Builds bench/<subsystem>/*.cpp into bench_<subsystem>. Built by CI, run by
#   hand from the release build (scripts/bench.sh). With the tests, the whole
#   program also runs once as the CTest test "<subsystem>.Benchmarks.Smoke" in
#   smoke mode (VH_BENCH_SMOKE=1: tiny minimum time and workloads, see
#   bench/BenchSmoke.h), so a benchmark that crashes fails CI; its timings
#   mean nothing there. Every program fixes the peers' allocator before its
#   first benchmark (bench/BenchPeerAllocator.h).
function(vh_add_benchmarks subsystem)
    cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(bench_${subsystem} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/BenchPeerAllocator.cpp)
    target_compile_options(bench_${subsystem} PRIVATE ${VH_COMMON_FLAGS} ${VH_TEST_OPT_FLAGS})
    target_link_libraries(bench_${subsystem} PRIVATE ${ARG_DEPS} ${ARG_SYSTEM_LIBS} benchmark::benchmark benchmark::benchmark_main)
    vh_batch_sources(bench_${subsystem} ${VH_UNITY_BATCH_TESTS})
    # Without the defaults' option against the leak checker's dynamic-TLS
    # guess, a smoke run whose GL driver block landed 16 bytes into a page
    # crashed the checker's tracer at exit.
    vh_use_sanitizer_defaults(bench_${subsystem})
    if(VH_BUILD_TESTS)
        add_test(NAME ${subsystem}.Benchmarks.Smoke
                 COMMAND bench_${subsystem} --benchmark_min_time=0.0001)
        set_tests_properties(${subsystem}.Benchmarks.Smoke PROPERTIES ENVIRONMENT
            "VH_BENCH_SMOKE=1;ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${VH_LSAN_DRIVER}")
    endif()
endfunction()
