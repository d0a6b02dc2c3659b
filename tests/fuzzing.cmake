# The libFuzzer targets need clang, and their libraries must carry its coverage hooks, so they are built in a tree of
# their own (build-test/fuzz) with clang++-16: the first fuzz tests configure and build it, the others run each
# target for a bounded time. The main build keeps its compiler. That tree has ORVANE_BUILD_FUZZ on.
set(ORVANE_FUZZ_SECONDS 60 CACHE STRING "how long each fuzz target runs in the test step")

if(ORVANE_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "the fuzz targets need clang (-DCMAKE_CXX_COMPILER=clang++-16)")
    endif()
    function(orvane_fuzz_target target)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    endfunction()
    function(orvane_fuzz_run)
    endfunction()
    return()
endif()

find_program(ORVANE_FUZZ_CXX NAMES clang++-16)
find_program(ORVANE_FUZZ_CC NAMES clang-16)
if(NOT ORVANE_FUZZ_CXX OR NOT ORVANE_FUZZ_CC)
    message(WARNING "clang-16 not found: the fuzz tests will fail (scripts/setup.sh installs it)")
    set(ORVANE_FUZZ_CXX clang++-16)
    set(ORVANE_FUZZ_CC clang-16)
endif()
set(ORVANE_FUZZ_TREE ${CMAKE_BINARY_DIR}/fuzz)
# Every library is instrumented; only the targets link libFuzzer's main. libstdc++ 12 hides <expected> from clang
# before 19, which reports an older concepts level although clang 16 implements what the header needs.
set(fuzz_flags "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
-D__cpp_concepts=202002L -Wno-builtin-macro-redefined -Wno-macro-redefined")
add_test(NAME fuzz.configure
         COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${ORVANE_FUZZ_TREE} -G ${CMAKE_GENERATOR}
                 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=${ORVANE_FUZZ_CC}
                 -DCMAKE_CXX_COMPILER=${ORVANE_FUZZ_CXX} "-DCMAKE_CXX_FLAGS=${fuzz_flags}" -DORVANE_BUILD_FUZZ=ON
                 -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=OFF -DORVANE_SERVICE_HOST=${ORVANE_SERVICE_HOST}
                 -DORVANE_CONSOLE_HOST=${ORVANE_CONSOLE_HOST})
set_tests_properties(fuzz.configure PROPERTIES LABELS fuzz FIXTURES_SETUP fuzz_tree TIMEOUT 600)
add_test(NAME fuzz.build COMMAND ${CMAKE_COMMAND} --build ${ORVANE_FUZZ_TREE} --parallel 4 --target url_fuzz
                                 bridge_poll_reply_fuzz)
set_tests_properties(fuzz.build PROPERTIES LABELS fuzz FIXTURES_REQUIRED fuzz_tree FIXTURES_SETUP fuzz_targets
                                           TIMEOUT 1800)

# Runs a target of the fuzz tree on its seed corpus for ORVANE_FUZZ_SECONDS. What it finds goes to a fresh folder
# in the build tree, never into the seeds.
function(orvane_fuzz_run name target corpus)
    file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    set(found ${CMAKE_CURRENT_BINARY_DIR}/${target}-found)
    add_test(NAME ${name}
             COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/corpus\" && exec \"$0\" -max_total_time=$2 -timeout=20 \
-rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix=\"$1/\" \"$1/corpus\" \"$3\""
                     ${ORVANE_FUZZ_TREE}/${folder}/${target} ${found} ${ORVANE_FUZZ_SECONDS} ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS fuzz FIXTURES_REQUIRED fuzz_targets TIMEOUT 600)
endfunction()
