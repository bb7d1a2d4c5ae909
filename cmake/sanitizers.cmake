# The sanitizer build (build/fuzz, made by tools/fuzz with clang): every
# target under AddressSanitizer and UndefinedBehaviorSanitizer, where the
# first finding ends the program, and libstdc++'s own bounds checks. All
# code carries libFuzzer's coverage instrumentation, so that the fuzz
# targets of tests/fuzz see the code they drive; the unit tests run with it
# too, unharmed. The one place of these flags.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the sanitizer build needs clang: CXX=clang++-14")
endif()
set(SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
add_compile_options(${SANITIZER_FLAGS} -fsanitize=fuzzer-no-link
                    -D_GLIBCXX_ASSERTIONS)
add_link_options(${SANITIZER_FLAGS})
# What a fuzz target links besides: libFuzzer, with its main.
set(FUZZER_LINK_FLAGS -fsanitize=fuzzer)
