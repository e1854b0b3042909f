# Fuzz targets. Each is one libFuzzer entry point (LLVMFuzzerTestOneInput)
# in <folder>/fuzz/<Name>Fuzz.cpp, with its inputs beside it:
#   <folder>/fuzz/<Name>/seeds/        a starting corpus (optional)
#   <folder>/fuzz/<Name>/regressions/  every input that once found a fault
#
# vh_add_fuzz_target(<area> <Name> DEPS <target>... [SOURCE <file>]
#                    [SEEDS <dir>...] [DEPENDS <target>...])
#   SOURCE defaults to fuzz/<Name>Fuzz.cpp (relative to the calling folder);
#   SEEDS adds generated seed folders, DEPENDS the targets that make them.
#
#   Test build: <Name>FuzzReplay runs every seed and regression input through
#   the entry point once (tools/fuzz/ReplayMain.cpp, compiled once for all
#   of them as vh_fuzzreplay), registered with CTest as
#   "<area>.Fuzz.<Name>", so CI keeps each target compiling and its inputs
#   passing under the sanitizers.
#   Fuzz build (clang, VH_FUZZ=ON): <Name>Fuzz, the libFuzzer program, and
#   fuzz/<Name>.seeds in the build folder, its input folders one per line
#   (scripts/fuzz.sh reads them).
function(vh_add_fuzz_target area name)
    cmake_parse_arguments(ARG "" "SOURCE" "DEPS;SEEDS;DEPENDS" ${ARGN})
    if(NOT ARG_SOURCE)
        set(ARG_SOURCE fuzz/${name}Fuzz.cpp)
    endif()
    get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
    get_filename_component(folder ${source} DIRECTORY)
    set(inputs ${ARG_SEEDS})
    foreach(kind seeds regressions)
        if(EXISTS ${folder}/${name}/${kind})
            list(APPEND inputs ${folder}/${name}/${kind})
        endif()
    endforeach()

    if(VH_FUZZ)
        add_executable(${name}Fuzz ${source})
        target_compile_options(${name}Fuzz PRIVATE ${VH_COMMON_FLAGS} ${VH_OPT_FLAGS} -fsanitize=fuzzer)
        target_link_options(${name}Fuzz PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name}Fuzz PRIVATE ${ARG_DEPS})
        if(ARG_DEPENDS)
            add_dependencies(${name}Fuzz ${ARG_DEPENDS})
        endif()
        list(JOIN inputs "\n" lines)
        file(WRITE ${PROJECT_BINARY_DIR}/fuzz/${name}.seeds "${lines}\n")
    elseif(VH_BUILD_TESTS)
        # The replay driver is compiled once and linked into every replay
        # program, like the libraries the entry point calls.
        if(NOT TARGET vh_fuzzreplay)
            add_library(vh_fuzzreplay OBJECT ${PROJECT_SOURCE_DIR}/tools/fuzz/ReplayMain.cpp)
            target_compile_options(vh_fuzzreplay PRIVATE ${VH_COMMON_FLAGS} ${VH_TEST_OPT_FLAGS})
        endif()
        add_executable(${name}FuzzReplay ${source})
        target_compile_options(${name}FuzzReplay PRIVATE ${VH_COMMON_FLAGS} ${VH_TEST_OPT_FLAGS})
        target_link_libraries(${name}FuzzReplay PRIVATE ${ARG_DEPS} vh_fuzzreplay)
        # The test programs' sanitizer defaults and driver suppressions: a
        # replay that plays a movie meets the GL driver and the font
        # configuration as they do.
        vh_use_sanitizer_defaults(${name}FuzzReplay)
        if(ARG_DEPENDS)
            add_dependencies(${name}FuzzReplay ${ARG_DEPENDS})
        endif()
        add_test(NAME ${area}.Fuzz.${name} COMMAND ${name}FuzzReplay ${inputs})
        set_tests_properties(${area}.Fuzz.${name} PROPERTIES ENVIRONMENT
            "ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${VH_LSAN_DRIVER}")
    endif()
endfunction()
