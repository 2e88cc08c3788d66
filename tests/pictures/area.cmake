# Animated output is read back with the FFmpeg libraries that write it.
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil)
target_link_libraries(glim_tests_${area} PRIVATE PkgConfig::LIBAV)
