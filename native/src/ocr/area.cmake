# OCR: Tesseract 5 on Leptonica images.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
target_link_libraries(korvanel_core PRIVATE PkgConfig::TESSERACT)
# libgomp comes with libtesseract; linked directly to switch its parallel regions off.
target_link_libraries(korvanel_core PRIVATE gomp)
