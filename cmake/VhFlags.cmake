# Compiler flags for our own targets (not for GoogleTest or other packages).
#
# -ffp-contract=off and no fast-math: number formatting and date arithmetic
# must give the exact IEEE results on every machine.
set(VH_COMMON_FLAGS
    -Wall -Wextra -Wno-unused-parameter
    -ffp-contract=off
    -fno-strict-aliasing
    -fno-omit-frame-pointer)

if(VH_TSAN)
    # The thread-sanitizer build of the worker tests (scripts/tsan.sh).
    set(VH_OPT_FLAGS -O1 -g)
    set(VH_SANITIZER_FLAGS -fsanitize=thread)
    # The sanitizer does not model stand-alone fences (the compiler warns of
    # each); every ordering the workers rely on is also carried by an atomic
    # operation beside the fence, which it does see.
    list(APPEND VH_COMMON_FLAGS -Werror -Wno-tsan)
elseif(VH_SANITIZE)
    # Line tables only (-g1): the sanitizers' stack traces keep function,
    # file and line, inlined frames included, while the objects shrink to
    # half and compile and link faster; a debugger sees no local variables.
    # -Og: the whole build takes a fifth less processor time than at -O1 and
    # the tests a tenth more, a fifth less in all (docs/builds.md,
    # Build speed II); VH_SANITIZE_OPT sets another level to measure it.
    set(VH_SANITIZE_OPT -Og CACHE STRING "Optimisation level of the sanitizer build")
    set(VH_OPT_FLAGS ${VH_SANITIZE_OPT} -g1)
    # -O0 in the test programs' own units: they compile a fifth faster, and
    # with the libraries' copies of inline code linked (below) most suites
    # run about as long. The benchmark and fuzz replay units, mostly parsing,
    # compiled no faster. Not in VH_SANITIZE_TEST_OPT_EXEMPT, whose hot loops
    # are the tests' own: at -O0 the font engine's reference suites took
    # twice as long, the triangulation's three times, the blur's 1.8 times
    # (docs/builds.md, Build speed II).
    set(VH_SANITIZE_TEST_OPT -O0 CACHE STRING
        "Optimisation level of the sanitizer build's test program units")
    set(VH_SANITIZE_TEST_OPT_EXEMPT text_fonts_tests bitmap_filters_tests render_gpu_shapes_tests CACHE STRING
        "Test programs whose units keep VH_SANITIZE_OPT")
    if(NOT VH_SANITIZE_TEST_OPT STREQUAL VH_SANITIZE_OPT)
        set(VH_TEST_LEVEL_FLAGS ${VH_SANITIZE_TEST_OPT})
    endif()
    # The address sanitizer's checks as calls into its run-time, not inline
    # code, in the test, benchmark and fuzz replay programs' own units: the
    # same detection, an eighth less compile time for those units, and their
    # suites' run time about the same. Not in the libraries and the main
    # program, whose end-to-end runs took three fifths longer so (ALL, kept
    # to measure it again), nor in VH_ASAN_INLINE_TARGETS, whose hot loops
    # are their own code: the font engine's reference suites ran two fifths
    # longer with calls (docs/builds.md, Build speed II).
    set(VH_ASAN_CALLS TESTS CACHE STRING "Units whose address checks are calls: OFF, TESTS or ALL")
    set_property(CACHE VH_ASAN_CALLS PROPERTY STRINGS OFF TESTS ALL)
    set(VH_ASAN_INLINE_TARGETS text_fonts_tests CACHE STRING "Targets that keep inline address checks")
    if(NOT VH_ASAN_CALLS MATCHES "^(OFF|TESTS|ALL)$")
        message(FATAL_ERROR "VH_ASAN_CALLS is OFF, TESTS or ALL, not ${VH_ASAN_CALLS}")
    endif()
    # GCC's parameter (the fuzz builds' clang has its own and keeps the
    # inline checks); the inline one is the compiler's own threshold, and the
    # last value given wins.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set(asan_calls --param=asan-instrumentation-with-call-threshold=0)
        set(VH_ASAN_INLINE_FLAGS --param=asan-instrumentation-with-call-threshold=7000)
        if(VH_ASAN_CALLS STREQUAL "ALL")
            list(APPEND VH_OPT_FLAGS ${asan_calls})
        elseif(VH_ASAN_CALLS STREQUAL "TESTS")
            list(APPEND VH_TEST_OPT_FLAGS ${asan_calls})
        endif()
    endif()
    # The main program's end-to-end runs are most of the tests' processor
    # time, and half of theirs is the software rasteriser: at -O2, the
    # sanitizers still on, it takes some 5 % less for 11 more compile
    # seconds. Other libraries of those runs gained less than they cost
    # (docs/builds.md, Build speed II).
    set(VH_SANITIZE_HOT_OPT -O2 CACHE STRING "Optimisation level of the sanitizer build's hot libraries")
    set(VH_SANITIZE_HOT_LIBRARIES vh_softraster CACHE STRING "Libraries built at VH_SANITIZE_HOT_OPT")
    set(VH_HOT_OPT_FLAGS ${VH_SANITIZE_HOT_OPT})
    set(VH_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
    list(APPEND VH_COMMON_FLAGS -Werror)
else()
    set(VH_OPT_FLAGS -O2 -g)
    set(VH_SANITIZER_FLAGS)
endif()

# The test, benchmark and fuzz replay programs' own units; the test programs'
# (and the GoogleTest header they share, whose flags must be theirs) at their
# own level, but for the exempt ones.
list(PREPEND VH_TEST_OPT_FLAGS ${VH_OPT_FLAGS})
set(VH_TEST_PROGRAM_OPT_FLAGS ${VH_TEST_OPT_FLAGS} ${VH_TEST_LEVEL_FLAGS})

# Sanitizers must be on for every object and the link, ours or not, so that
# container overflow annotations and the runtime agree.
add_compile_options(${VH_SANITIZER_FLAGS})
add_link_options(${VH_SANITIZER_FLAGS})

# The fuzz build: coverage feedback in every object, ours or not, so that the
# fuzzer sees into every library a target calls.
if(VH_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VH_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    # The collector's comparisons are of addresses, sizes and mark bytes,
    # never of an input's bytes: traced, they were some 40 % of a target
    # that collects after each input, and they filled the fuzzer's
    # dictionary with heap addresses. Its edges stay covered.
    set(VH_FUZZ_UNTRACED_LIBRARIES vh_gc CACHE STRING "Libraries whose comparisons the fuzzer does not trace")
    # The same for pixel loops whose only comparisons are their bounds, run
    # once a pixel: the box blur's passes were four fifths of the filter
    # target's time so.
    set(VH_FUZZ_UNTRACED_SOURCES render/bitmap/filters/BoxBlur.cpp
        CACHE STRING "Sources (from the project's root) whose comparisons the fuzzer does not trace")
    # The collector's inline code and the tracing callbacks compiled into
    # every other library: no coverage at all for them (a list of functions
    # can only drop both), so a collection over a booted game's heap no
    # longer calls the fuzzer for every field it marks. The list is copied
    # under a name of its content, so a change to it changes every command
    # (the compiler cache does not read the file).
    set(VH_FUZZ_IGNORED_FUNCTIONS ${CMAKE_CURRENT_LIST_DIR}/fuzz-ignored-functions.txt
        CACHE FILEPATH "Functions the fuzz build leaves without coverage outside the untraced libraries")
    if(VH_FUZZ_IGNORED_FUNCTIONS)
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VH_FUZZ_IGNORED_FUNCTIONS})
        file(MD5 ${VH_FUZZ_IGNORED_FUNCTIONS} vh_ignored_hash)
        string(SUBSTRING ${vh_ignored_hash} 0 12 vh_ignored_hash)
        set(VH_FUZZ_IGNORELIST ${PROJECT_BINARY_DIR}/fuzz/ignored-functions-${vh_ignored_hash}.txt)
        configure_file(${VH_FUZZ_IGNORED_FUNCTIONS} ${VH_FUZZ_IGNORELIST} COPYONLY)
        # vh_add_library gives it to its libraries; once every folder is
        # read, every other target compiled here (the game's libraries, the
        # generated blocks, the fuzz programs) gets it too, since a copy of
        # the collector's inline code from any object may be the one linked.
        # A program over an untraced library itself (the collector's graph
        # target) keeps it: its own copies are the ones linked.
        function(vh_fuzz_ignore_functions_in directory)
            get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
            foreach(target ${targets})
                get_target_property(type ${target} TYPE)
                if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$"
                    OR target IN_LIST VH_FUZZ_UNTRACED_LIBRARIES)
                    continue()
                endif()
                if(type STREQUAL "EXECUTABLE")
                    get_target_property(libraries ${target} LINK_LIBRARIES)
                    set(over_untraced OFF)
                    foreach(library ${libraries})
                        if(library IN_LIST VH_FUZZ_UNTRACED_LIBRARIES)
                            set(over_untraced ON)
                        endif()
                    endforeach()
                    if(over_untraced)
                        continue()
                    endif()
                endif()
                get_target_property(options ${target} COMPILE_OPTIONS)
                if(NOT "-fsanitize-coverage-ignorelist=${VH_FUZZ_IGNORELIST}" IN_LIST options)
                    set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS
                        -fsanitize-coverage-ignorelist=${VH_FUZZ_IGNORELIST})
                endif()
            endforeach()
            get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
            foreach(subdirectory ${subdirectories})
                vh_fuzz_ignore_functions_in(${subdirectory})
            endforeach()
        endfunction()
        cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vh_fuzz_ignore_functions_in ${PROJECT_SOURCE_DIR})
    endif()
endif()

# GCC's own collector runs less often: a unit may grow its heap to 512 MB
# before the first collection, and to twice what it kept before each later
# one. Test units held some 700 to 800 MB at the defaults and some 1,000 to
# 1,200 so, and compiled in 4 to 12 % less processor time; the code and data
# are the same (the switches show only in the debug information's producer
# string). Given as one word each, so that no option list merges the
# repeated --param.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=524288)
endif()

# A faster linker from Debian when present (scripts/setup.sh installs mold):
# mold, else lld, else the system's default. The sanitizer build links some
# forty programs of tens of megabytes each.
include(CheckLinkerFlag)
foreach(linker mold lld)
    check_linker_flag(CXX -fuse-ld=${linker} VH_HAVE_LINKER_${linker})
    if(VH_HAVE_LINKER_${linker})
        add_link_options(-fuse-ld=${linker})
        break()
    endif()
endforeach()

# The sanitizer build's programs keep their line tables (the sanitizers'
# reports name file and line) compressed: some 130 programs of 150 MB or more
# each make a build folder of 15 GB, and one machine holds several clones.
if(VH_SANITIZE AND (VH_HAVE_LINKER_mold OR VH_HAVE_LINKER_lld))
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--compress-debug-sections=zlib>)
endif()

# Test units at another level than the libraries (VH_SANITIZE_TEST_OPT)
# carry their own copies of the inline functions and templates they call, and
# the linker keeps one copy of each. mold keeps the copy of the file named
# first on its command line, archive members included, and takes an archive's
# members wherever the archive stands; so the libraries are named before a
# program's objects as well, and their calls run their own code, not the test
# objects' -O0 copies (with those, the builtin classes' suites took a quarter
# longer). Another linker links the test objects' copies: the same results,
# slower suites.
if(VH_TEST_LEVEL_FLAGS AND VH_HAVE_LINKER_mold)
    string(REPLACE "<OBJECTS>" "<LINK_LIBRARIES> <OBJECTS>" CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")
endif()

# Programs link position-dependent. Their objects stay the toolchain's
# position-independent default (so the compiler cache is unchanged), but a
# position-independent sanitizer program carries some 60 MB of load-time
# relocations, a quarter of its size: every test process applies them at
# start (some 80 ms a process) and every build writes them to disk.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
