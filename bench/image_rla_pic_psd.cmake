# Decoding large RLA, Softimage PIC and Photoshop files through the plug-ins against
# oiiotool and against reading the same bytes: build/bench/bench/bench_image_rla_pic_psd
add_executable(bench_image_rla_pic_psd
  image_rla_pic_psd.cpp image_rla_pic_psd_files.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/loadedImagePlugin.cpp)
target_include_directories(bench_image_rla_pic_psd PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_image_rla_pic_psd PRIVATE kqImageCommon ${CMAKE_DL_LIBS})
target_compile_definitions(bench_image_rla_pic_psd PRIVATE
  KQ_RLA_PLUGIN="$<TARGET_FILE:kqImageRla64>"
  KQ_PIC_PLUGIN="$<TARGET_FILE:kqImagePic64>"
  KQ_PSD_PLUGIN="$<TARGET_FILE:kqImagePsd64>")
add_dependencies(bench_image_rla_pic_psd kqImageRla64 kqImagePic64 kqImagePsd64)
