# MuPDF 1.21 as Debian builds it (libmupdf-dev): the static library plus the third-party pieces
# that Debian takes from the system instead of bundling them. Defines the target mupdf_static.
find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h)
find_library(MUPDF_LIBRARY NAMES libmupdf.a)
find_library(MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a)
if(NOT MUPDF_INCLUDE_DIR OR NOT MUPDF_LIBRARY OR NOT MUPDF_THIRD_LIBRARY)
  message(FATAL_ERROR
    "MuPDF was not found (need mupdf/fitz.h, libmupdf.a and libmupdf-third.a; found: "
    "${MUPDF_INCLUDE_DIR} ${MUPDF_LIBRARY} ${MUPDF_THIRD_LIBRARY}). "
    "Install libmupdf-dev (scripts/setup.sh does), or set CMAKE_PREFIX_PATH to a MuPDF build.")
endif()

# With the libraries of the converter beside it (all that need one another, in one group).
include(Archives)
pdfbatch_archives(mupdf_archives mujs gumbo libopenjp2 jbig2dec libjpeg libtiff-4 libpng libgif lept fribidi)

add_library(mupdf_static INTERFACE)
target_include_directories(mupdf_static INTERFACE ${MUPDF_INCLUDE_DIR})
target_link_libraries(mupdf_static INTERFACE
  ${MUPDF_LIBRARY} ${MUPDF_THIRD_LIBRARY}
  mupdf_archives PkgConfig::MUPDF_DEPS z m Threads::Threads)
