# The installed layout of a Linux desktop program, and the .deb built from it by CPack:
#   lib/pdfbatch/            the program folder (pdfbatch, Convert.dll, TextRecognition.so,
#                            XlsxWriter.so, PDF.dll, icon.ico, done.wav)
#   bin/pdfbatch             a link into it; the program finds its folder through its real path
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/man/man1/
include(GNUInstallDirs)

set(PDFBATCH_PROGRAM_DIR lib/pdfbatch)

install(TARGETS pdfbatch convert RUNTIME DESTINATION ${PDFBATCH_PROGRAM_DIR})
install(TARGETS text_recognition xlsx_writer LIBRARY DESTINATION ${PDFBATCH_PROGRAM_DIR})
install(FILES ${PDFBATCH_BIN_DIR}/PDF.dll ${PDFBATCH_BIN_DIR}/icon.ico ${PDFBATCH_BIN_DIR}/done.wav
  ${PDFBATCH_BIN_DIR}/README.md
  DESTINATION ${PDFBATCH_PROGRAM_DIR})

# A relative link, so the tree can be moved and packaged as it is.
set(link_dir ${CMAKE_BINARY_DIR}/install-link)
file(MAKE_DIRECTORY ${link_dir})
file(CREATE_LINK ../${PDFBATCH_PROGRAM_DIR}/pdfbatch ${link_dir}/pdfbatch SYMBOLIC)
install(FILES ${link_dir}/pdfbatch DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/resources/${PDFBATCH_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

string(TIMESTAMP PDFBATCH_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/resources/${PDFBATCH_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/${PDFBATCH_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${PDFBATCH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size ${PDFBATCH_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/resources/hicolor/${size}x${size}/apps/${PDFBATCH_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/pdfbatch.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${PDFBATCH_APP_ID}.svg)

configure_file(${PROJECT_SOURCE_DIR}/docs/pdfbatch.1 ${CMAKE_BINARY_DIR}/man/pdfbatch.1 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/pdfbatch.1.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -f -k ${CMAKE_BINARY_DIR}/man/pdfbatch.1
  DEPENDS ${CMAKE_BINARY_DIR}/man/pdfbatch.1
  COMMENT "Compressing the man page")
add_custom_target(man_page ALL DEPENDS ${CMAKE_BINARY_DIR}/man/pdfbatch.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/man/pdfbatch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The .deb: what the programs link decides the dependencies (dpkg-shlibdeps); the Qt plugins
# they load at run time are named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pdfbatch)
set(CPACK_PACKAGE_VENDOR "PDF Batch Converter developers")
set(CPACK_PACKAGE_CONTACT "PDF Batch Converter developers <pdfbatch@pdfbatch.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Convert many PDF files to Word, Excel, HTML or images at once")
set(CPACK_PACKAGE_DESCRIPTION "A desktop program that converts lists of PDF files to Word documents, Excel workbooks, HTML pages, page images or multipage TIFF in one run, and the pdfbatch --convert command that does the same without a window.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://pdfbatch.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins, qt6-image-formats-plugins")
# Text recognition of scanned pages: the library comes with the program (found by shlibdeps);
# the language data is the user's choice, English and page orientation recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tesseract-ocr-eng, tesseract-ocr-osd")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
