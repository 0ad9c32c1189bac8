# pdfbatch_add_qtest(NAME SOURCES a.cpp b.cpp LIBS lib... [LABELS l...])
# A Qt Test executable registered with CTest. Widgets run on the offscreen platform, and each
# test program gets a fresh home folder of its own (config and documents folders inside), so
# tests never touch the user's settings and never see each other's.
function(pdfbatch_add_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  set(home ${CMAKE_BINARY_DIR}/tests/home/${name})
  add_test(NAME ${name}.home
    COMMAND ${CMAKE_COMMAND} -DHOME_DIR=${home} -P ${PROJECT_SOURCE_DIR}/cmake/FreshHome.cmake)
  set_tests_properties(${name}.home PROPERTIES FIXTURES_SETUP ${name}.home)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DOCUMENTS_DIR=${home}/Documents;PDFBATCH_BIN_DIR=${PDFBATCH_BIN_DIR}"
    FIXTURES_REQUIRED ${name}.home
    LABELS "${T_LABELS}")
endfunction()
