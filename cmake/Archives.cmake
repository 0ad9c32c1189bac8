# Convert.dll is started once for every file converted, and the loader's work at each start
# grows with every shared library it maps and binds. The libraries that only the converter
# needs are therefore linked from their static archives where the system has them; those that
# the shared libraries left (HarfBuzz, libxlsxwriter) load anyway stay shared.
set(PDFBATCH_SHARED_LIBS m pthread dl z png16 freetype brotlidec brotlicommon)

# pdfbatch_archives(NAME MODULE...): an interface target NAME that links the pkg-config modules,
# each with the libraries it needs, from their archives; one group, searched until nothing more
# is found, so that the archives may need each other in any order.
function(pdfbatch_archives name)
  set(items)
  set(includes)
  foreach(module IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "PDFBATCH_PC_${module}" prefix)
    pkg_check_modules(${prefix} REQUIRED QUIET ${module})
    foreach(lib IN LISTS ${prefix}_STATIC_LIBRARIES)
      set(item ${lib})
      if(NOT lib IN_LIST PDFBATCH_SHARED_LIBS)
        find_library(PDFBATCH_ARCHIVE_${lib} NAMES lib${lib}.a)
        if(PDFBATCH_ARCHIVE_${lib})
          set(item ${PDFBATCH_ARCHIVE_${lib}})
        endif()
      endif()
      if(NOT item IN_LIST items)
        list(APPEND items ${item})
      endif()
    endforeach()
    list(APPEND includes ${${prefix}_INCLUDE_DIRS})
  endforeach()
  add_library(${name} INTERFACE)
  list(JOIN items "," group)
  target_link_libraries(${name} INTERFACE "$<LINK_GROUP:RESCAN,${group}>")
  target_include_directories(${name} INTERFACE ${includes})
endfunction()
