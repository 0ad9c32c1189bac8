# One place for the compiler settings every target of the product gets: the warnings, and
# warnings as errors when PDFBATCH_WERROR is on (the test command turns it on).
option(PDFBATCH_WERROR "Treat compiler warnings as errors" OFF)

add_library(pdfbatch_warnings INTERFACE)
target_compile_options(pdfbatch_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  # GCC 12 reports impossible overlaps in inlined std::string appends (its bug 105329).
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  $<$<BOOL:${PDFBATCH_WERROR}>:-Werror>)

# Every target created after this point links it.
link_libraries(pdfbatch_warnings)
