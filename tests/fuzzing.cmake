# Compile and link options of a libFuzzer target (clang only).
function(orvane_fuzz_target target)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    # libstdc++ 12 hides <expected> from clang before 19, which reports an older concepts level although clang 16
    # implements what the header needs.
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
        target_compile_options(${target} PRIVATE -Wno-builtin-macro-redefined -Wno-macro-redefined
                                                 -D__cpp_concepts=202002L)
    endif()
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
