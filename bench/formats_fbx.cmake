# The FBX reader against assimp (the speed to beat; linked into this benchmark only).
if(TARGET paseo_fbx)
  find_package(assimp REQUIRED)
  paseo_bench(paseo_fbx_bench SOURCES formats_fbx_bench.cpp DEPS paseo_fbx paseo_writers assimp::assimp)
endif()
