# The timing of the VAT conversion (bench/conversion_*.cpp): the pass over a
# company's item file, in this process and as vatconv --headless runs it,
# against block reads and rewrites of the item file and against SQLite doing
# the same selection and UPDATE. Included from bench/CMakeLists.txt.
file(GLOB conversion_bench_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/conversion_*.cpp)
if(conversion_bench_srcs)
  add_executable(bench_conversion ${conversion_bench_srcs})
  target_link_libraries(bench_conversion PRIVATE vc_conversion SQLite::SQLite3)
  target_compile_definitions(bench_conversion PRIVATE
    VATCONV_BIN="$<TARGET_FILE:vatconv>"
    VATCONV_ADMIN_BIN="$<TARGET_FILE:vatconv-admin>")
  add_dependencies(bench_conversion vatconv vatconv-admin)
endif()
