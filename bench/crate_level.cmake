# A level of crates built in code: the octrees its load builds and the cost of a tick, at 500,
# 1,000 and 2,000 level meshes.
if(TARGET paseo_app)
  paseo_bench(paseo_crate_level_bench SOURCES crate_level_bench.cpp allocation_counter.cpp DEPS paseo_app paseo_formats)
endif()
