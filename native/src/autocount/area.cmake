# The auto-count benchmark compares the detector with OpenCV's template matching; only the
# benchmark links OpenCV. Its target is made later (bench/), so the link waits for the end.
function(kv_link_autocount_bench_baseline)
  if(TARGET autocount_bench)
    target_include_directories(autocount_bench SYSTEM PRIVATE /usr/include/opencv4)
    target_link_libraries(autocount_bench PRIVATE opencv_core opencv_imgproc)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_link_autocount_bench_baseline)
