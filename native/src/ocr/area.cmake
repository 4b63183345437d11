# OCR: Tesseract 5 on Leptonica images, in a module of its own beside the core library, which
# the core loads the first time something is read by OCR (Tesseract and what it pulls in, libcurl
# and libarchive among them, would cost every process their loading time at start).
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
add_library(korvanel_ocr MODULE
  ${CMAKE_CURRENT_LIST_DIR}/module/tesseract_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module/leptonica_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module/region_reads.cpp)
target_include_directories(korvanel_ocr PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
# Only the entry point is exported: the module's own functions never bind to the core's.
set_target_properties(korvanel_ocr PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# libgomp comes with libtesseract; linked directly to switch its parallel regions off.
target_link_libraries(korvanel_ocr PRIVATE PkgConfig::TESSERACT gomp)
# Whatever links the core can read by OCR at once.
add_dependencies(korvanel_core korvanel_ocr)
# Tesseract's language data ships in the build's resources (copied from the system package), where
# the start-up step points TESSDATA_PREFIX.
set(TESSDATA_SOURCE /usr/share/tesseract-ocr/5/tessdata)
set(TESSDATA_FILES)
foreach(name eng.traineddata osd.traineddata)
  if(NOT EXISTS ${TESSDATA_SOURCE}/${name})
    message(FATAL_ERROR "${TESSDATA_SOURCE}/${name} is missing; run scripts/setup.sh (tesseract-ocr-eng, tesseract-ocr-osd).")
  endif()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/resources/tessdata/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources/tessdata
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TESSDATA_SOURCE}/${name} ${CMAKE_BINARY_DIR}/resources/tessdata/${name}
    DEPENDS ${TESSDATA_SOURCE}/${name}
    COMMENT "Copying Tesseract's ${name}")
  list(APPEND TESSDATA_FILES ${CMAKE_BINARY_DIR}/resources/tessdata/${name})
endforeach()
add_custom_target(tessdata_resources ALL DEPENDS ${TESSDATA_FILES})
add_dependencies(korvanel_core tessdata_resources)
