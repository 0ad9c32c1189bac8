# Our artwork beside the executable: icon.ico rendered from the SVG application icon and the
# completion chime done.wav, both made at build time by a small generator of ours.
add_executable(artworkgen ${CMAKE_CURRENT_LIST_DIR}/artwork/artworkgen.cpp)
target_link_libraries(artworkgen PRIVATE Qt6::Gui Qt6::Svg)
set_target_properties(artworkgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

add_custom_command(OUTPUT ${PDFBATCH_BIN_DIR}/icon.ico
  COMMAND artworkgen ico ${CMAKE_CURRENT_LIST_DIR}/icons/pdfbatch.svg ${PDFBATCH_BIN_DIR}/icon.ico
  DEPENDS artworkgen ${CMAKE_CURRENT_LIST_DIR}/icons/pdfbatch.svg
  COMMENT "Rendering icon.ico")
add_custom_command(OUTPUT ${PDFBATCH_BIN_DIR}/done.wav
  COMMAND artworkgen wav ${PDFBATCH_BIN_DIR}/done.wav
  DEPENDS artworkgen
  COMMENT "Synthesising done.wav")
add_custom_target(artwork ALL DEPENDS ${PDFBATCH_BIN_DIR}/icon.ico ${PDFBATCH_BIN_DIR}/done.wav)


# The application icon in the desktop's icon theme sizes, named by the application id.
set(PDFBATCH_THEME_ICONS)
foreach(size ${PDFBATCH_ICON_SIZES})
  set(png ${CMAKE_CURRENT_BINARY_DIR}/hicolor/${size}x${size}/apps/${PDFBATCH_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/hicolor/${size}x${size}/apps
    COMMAND artworkgen png ${CMAKE_CURRENT_LIST_DIR}/icons/pdfbatch.svg ${size} ${png}
    DEPENDS artworkgen ${CMAKE_CURRENT_LIST_DIR}/icons/pdfbatch.svg
    COMMENT "Rendering the ${size} pixel theme icon")
  list(APPEND PDFBATCH_THEME_ICONS ${png})
endforeach()
add_custom_target(theme_icons ALL DEPENDS ${PDFBATCH_THEME_ICONS})
