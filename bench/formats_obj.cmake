# The OBJ reader against assimp (the speed to beat; linked into this benchmark only).
if(TARGET paseo_obj)
  find_package(assimp REQUIRED)
  paseo_bench(paseo_obj_bench SOURCES formats_obj_bench.cpp allocation_counter.cpp DEPS paseo_obj paseo_writers assimp::assimp)
endif()
