# Builds that check the program while it runs, for every target of the product:
#   PDFBATCH_ASSERTIONS  the C++ library's own checks (an index past the end of a vector, front()
#                        of an empty one, ...) abort at once; the test command turns it on.
#   PDFBATCH_SANITIZE    AddressSanitizer and UndefinedBehaviorSanitizer, for the converter runs
#                        over hostile files (scripts/sanitize.sh); any undefined behaviour aborts.
#   PDFBATCH_FUZZ        (clang) coverage for libFuzzer, so that tests/fuzz builds a fuzzer
#                        instead of a driver that runs each input once; implies PDFBATCH_SANITIZE.
option(PDFBATCH_ASSERTIONS "Check the C++ library's preconditions (_GLIBCXX_ASSERTIONS)" OFF)
option(PDFBATCH_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PDFBATCH_FUZZ "Build the fuzz target with libFuzzer (clang only)" OFF)

add_library(pdfbatch_checks INTERFACE)
target_compile_definitions(pdfbatch_checks INTERFACE
  $<$<BOOL:${PDFBATCH_ASSERTIONS}>:_GLIBCXX_ASSERTIONS>)

if(PDFBATCH_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PDFBATCH_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
if(PDFBATCH_SANITIZE OR PDFBATCH_FUZZ)
  # GCC leaves float-to-integer overflow out of "undefined"; coordinates of hostile files
  # overflow exactly there.
  set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_compile_options(pdfbatch_checks INTERFACE ${sanitizers})
  target_link_options(pdfbatch_checks INTERFACE ${sanitizers})
endif()
if(PDFBATCH_FUZZ)
  target_compile_options(pdfbatch_checks INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Every target created after this point links it.
link_libraries(pdfbatch_checks)
