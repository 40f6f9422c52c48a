# The 3DS reader against assimp (the speed to beat; linked into this benchmark only).
if(TARGET paseo_3ds)
  find_package(assimp REQUIRED)
  paseo_bench(paseo_3ds_bench SOURCES formats_3ds_bench.cpp allocation_counter.cpp DEPS paseo_3ds paseo_writers assimp::assimp)
endif()
