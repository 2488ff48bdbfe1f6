# Included by the top-level CMakeLists.txt before any target is made, when
# the fuzz targets are built: every library they link is instrumented for
# libFuzzer's coverage and checked by AddressSanitizer and
# UndefinedBehaviorSanitizer.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang++ (cmake --preset fuzz).")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                    "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/source_location.h")
add_link_options(-fsanitize=address,undefined)
