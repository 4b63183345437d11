# Logo decoding: OpenCV for PNG, JPEG, WebP and BMP (linked directly: the module packages ship no
# CMake config), giflib for GIF, which OpenCV cannot read. OpenCV is public so that tests and
# benchmarks can make images with it.
target_include_directories(korvanel_core SYSTEM PUBLIC /usr/include/opencv4)
target_link_libraries(korvanel_core PUBLIC opencv_core opencv_imgproc opencv_imgcodecs PRIVATE gif)
