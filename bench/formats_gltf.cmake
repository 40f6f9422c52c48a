# The glTF reader against assimp (the speed to beat; linked into this benchmark only).
if(TARGET paseo_gltf)
  find_package(assimp REQUIRED)
  paseo_bench(paseo_gltf_bench SOURCES formats_gltf_bench.cpp DEPS paseo_gltf paseo_writers assimp::assimp)
endif()
