# The timing of vatconv-admin import-items (bench/import_*.cpp) against
# SQLite loading the same rows, a multi-user import against an exclusive
# one, and the peak memory of a large import. Included from
# bench/CMakeLists.txt.
file(GLOB import_bench_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/import_*.cpp)
if(import_bench_srcs)
  add_executable(bench_import ${import_bench_srcs})
  target_link_libraries(bench_import PRIVATE SQLite::SQLite3)
  target_compile_definitions(bench_import PRIVATE VATCONV_ADMIN_BIN="$<TARGET_FILE:vatconv-admin>")
  add_dependencies(bench_import vatconv-admin)
endif()
