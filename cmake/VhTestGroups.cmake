# Run by CTest before the tests (included from each test program's
# <program>_include.cmake, see vh_add_tests): lists the program's tests and
# registers one CTest entry per suite, "<prefix>.<Suite>", which runs the
# suite's tests in one process (--gtest_filter=<Suite>.*). A process per test
# paid the sanitizers' start and exit, the program's static set-up and the
# leak check once per test; most suites need none of that isolation. A suite
# named ALONE (its tests change what the process keeps: environment
# variables, hooks set once per process; or it is long enough to hold up a
# two-core run) keeps one entry per test, "<prefix>.<Suite>.<Test>".
#
# Which test failed stays in the output: GoogleTest prints "[  FAILED  ]"
# with the suite and test of each failure, and ctest --output-on-failure shows
# the suite's whole output.

# CTest reads this file in script mode, where no project has set the
# policies; the function keeps the ones in force where it is defined.
cmake_policy(VERSION 3.20)

function(vh_write_test_groups)
    cmake_parse_arguments(ARG "" "EXECUTABLE;PREFIX;OUTPUT;WORKING_DIRECTORY" "ALONE;ENVIRONMENT" ${ARGN})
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
    foreach(suite IN LISTS suites)
        # A suite is named ALONE by its own name: "Suite" covers "Inst/Suite"
        # and "Suite/0" too.
        string(REGEX REPLACE "^[^/]*/" "" bare "${suite}")
        string(REGEX REPLACE "/[0-9]+$" "" bare "${bare}")
        string(REGEX REPLACE "/[0-9]+$" "" own "${suite}")
        if(own IN_LIST ARG_ALONE OR bare IN_LIST ARG_ALONE)
            set(entries)
            foreach(test IN LISTS tests_${suite})
                list(APPEND entries "${suite}.${test}|${suite}.${test}")
            endforeach()
        else()
            set(entries "${suite}|${suite}.*")
        endif()
        foreach(entry IN LISTS entries)
            string(REGEX REPLACE "\\|.*" "" name "${entry}")
            string(REGEX REPLACE ".*\\|" "" filter "${entry}")
            string(REGEX REPLACE "^DISABLED_" "" shown "${name}")
            set(name "${ARG_PREFIX}.${shown}")
            string(APPEND script
                "add_test([==[${name}]==] [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
                "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]"
                " ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n")
            # The main program's end-to-end runs take minutes each: started
            # first, they run beside the short suites instead of after them
            # (a new clone has no timings of its own for CTest to order by).
            if(bare MATCHES "(ProgramTest|Play)$")
                string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES COST 1000)\n")
            endif()
            if(name MATCHES "DISABLED_" OR suite MATCHES "^DISABLED_")
                string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
            endif()
            math(EXPR count "${count} + 1")
        endforeach()
    endforeach()
    if(count EQUAL 0)
        message(FATAL_ERROR "${ARG_EXECUTABLE} lists no tests")
    endif()
    file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
