if(TARGET paseo_collision)
  paseo_bench(paseo_collision_bench SOURCES collision_bench.cpp allocation_counter.cpp DEPS paseo_collision)
endif()
