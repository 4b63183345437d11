# Logo decoding and encoding: libpng, libjpeg-turbo (already on MuPDF's link line), libwebp and
# giflib directly. OpenCV's codec library would load about a hundred more libraries at every start.
pkg_check_modules(LOGO_CODECS REQUIRED IMPORTED_TARGET libpng libwebp)
target_link_libraries(korvanel_core PRIVATE PkgConfig::LOGO_CODECS jpeg gif)
