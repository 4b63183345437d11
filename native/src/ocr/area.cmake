# OCR: Tesseract 5 on Leptonica images.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
target_link_libraries(korvanel_core PRIVATE PkgConfig::TESSERACT)
