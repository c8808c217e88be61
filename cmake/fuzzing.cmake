# ZENVARO_FUZZ builds the libFuzzer targets of fuzz/ with clang. Every
# library is instrumented for coverage (fuzzer-no-link) and checked with
# AddressSanitizer and UndefinedBehaviorSanitizer, so a fault anywhere under
# a reader ends the run with a report; only the targets link libFuzzer's main.
#
# clang 14 cannot emit the function-type check (-fsanitize=function, part of
# "undefined") together with coverage sections for coroutine frames: it
# stops with "Cannot represent a difference across sections". That one check
# is left out; the rest of UndefinedBehaviorSanitizer stays.
option(ZENVARO_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)

if(ZENVARO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZENVARO_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  if(NOT ZENVARO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ZENVARO_FUZZ brings its own sanitizers: leave ZENVARO_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
