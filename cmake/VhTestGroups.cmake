# Run by CTest before the tests (included from each test program's
# <program>_include.cmake, see vh_add_tests): lists the program's tests and
# registers CTest entries that each run several of its suites in one process
# (--gtest_filter=<Suite>.*:<Suite>.*...). A process per test, and later per
# suite, paid the sanitizers' start and exit, the program's static set-up and
# the leak check each time (some 0.07 s a process for the VM's program, 0.4 s
# for a game program); most suites need none of that isolation.
#
# An entry is named "<prefix>.<Suite>+<Suite>..." after the suites it runs, so
# `ctest -R '^gc\.'` selects an area and `ctest -R HeapTest` the entry that
# holds that suite. Up to BATCH neighbouring suites share an entry
# (VH_TEST_BATCH_SUITES, 8 by default; 1 gives an entry per suite). A suite
# named ALONE (its tests change what the process keeps: environment
# variables, hooks set once per process; or it is long enough to hold up a
# two-core run) keeps one entry per test, "<prefix>.<Suite>.<Test>";
# the main program's end-to-end suites (*ProgramTest, *Play) keep one entry
# each, started first.
#
# Which test failed stays in the output: GoogleTest prints "[  FAILED  ]"
# with the suite and test of each failure, and ctest --output-on-failure shows
# the entry's whole output.

# CTest reads this file in script mode, where no project has set the
# policies; the function keeps the ones in force where it is defined.
cmake_policy(VERSION 3.20)

# Appends one entry to the script being written; cost is empty or a CTest COST.
macro(_vh_add_test_entry name filter cost)
    string(APPEND script
        "add_test([==[${name}]==] [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]"
        " ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n")
    if(NOT "${cost}" STREQUAL "")
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES COST ${cost})\n")
    endif()
    if("${name}" MATCHES "DISABLED_" OR "${filter}" MATCHES "^DISABLED_")
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
    math(EXPR count "${count} + 1")
endmacro()

macro(_vh_flush_test_batch)
    if(batch_names)
        list(JOIN batch_names "+" joined)
        list(JOIN batch_filters ":" filter)
        _vh_add_test_entry("${ARG_PREFIX}.${joined}" "${filter}" "")
        set(batch_names)
        set(batch_filters)
    endif()
endmacro()

function(vh_write_test_groups)
    cmake_parse_arguments(ARG "" "EXECUTABLE;PREFIX;OUTPUT;WORKING_DIRECTORY;BATCH" "ALONE;ENVIRONMENT" ${ARGN})
    execute_process(
        COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
        TIMEOUT 120
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARG_EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}${errors}")
    endif()

    # Each suite line ("Suite." or "Inst/Suite/0.  # TypeParam = T") starts
    # a run of test lines ("  Test" or "  Test/1  # GetParam() = 2").
    string(REPLACE ";" "" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(suites)
    set(suite)
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
            set(suite "${CMAKE_MATCH_1}")
            list(APPEND suites "${suite}")
            set(tests_${suite})
        elseif(suite AND line MATCHES "^  ([^ ]+)")
            list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
        endif()
    endforeach()

    set(script "# Written by cmake/VhTestGroups.cmake from ${ARG_EXECUTABLE} --gtest_list_tests\n")
    set(count 0)
    set(batch_names)
    set(batch_filters)
    foreach(suite IN LISTS suites)
        # A suite is named ALONE by its own name: "Suite" covers "Inst/Suite"
        # and "Suite/0" too.
        string(REGEX REPLACE "^[^/]*/" "" bare "${suite}")
        string(REGEX REPLACE "/[0-9]+$" "" bare "${bare}")
        string(REGEX REPLACE "/[0-9]+$" "" own "${suite}")
        string(REGEX REPLACE "^DISABLED_" "" shown "${suite}")
        if(own IN_LIST ARG_ALONE OR bare IN_LIST ARG_ALONE)
            foreach(test IN LISTS tests_${suite})
                _vh_add_test_entry("${ARG_PREFIX}.${shown}.${test}" "${suite}.${test}" "")
            endforeach()
        elseif(bare MATCHES "(ProgramTest|Play)$")
            # The main program's end-to-end runs take minutes each: started
            # first, they run beside the short suites instead of after them
            # (a new clone has no timings of its own for CTest to order by).
            _vh_add_test_entry("${ARG_PREFIX}.${shown}" "${suite}.*" 1000)
        elseif(suite MATCHES "^DISABLED_")
            _vh_add_test_entry("${ARG_PREFIX}.${shown}" "${suite}.*" "")
        else()
            list(APPEND batch_names "${suite}")
            list(APPEND batch_filters "${suite}.*")
            list(LENGTH batch_names batched)
            if(NOT batched LESS ARG_BATCH)
                _vh_flush_test_batch()
            endif()
        endif()
    endforeach()
    _vh_flush_test_batch()
    if(count EQUAL 0)
        message(FATAL_ERROR "${ARG_EXECUTABLE} lists no tests")
    endif()
    file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
