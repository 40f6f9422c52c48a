if(TARGET paseo_walk)
  paseo_bench(paseo_walk_bench SOURCES walk_bench.cpp allocation_counter.cpp DEPS paseo_walk paseo_scene)
endif()
