# Builds that find memory faults and undefined behaviour, each in a build
# folder of its own (scripts/test --sanitize makes build-sanitize):
#   ZORV_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer on every
#                  target; a finding stops the program
#   ZORV_FUZZ      the fuzz targets of tests/fuzz as libFuzzer programs (clang);
#                  all our code carries libFuzzer's coverage hooks
option(ZORV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZORV_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)

if(ZORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZORV_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
