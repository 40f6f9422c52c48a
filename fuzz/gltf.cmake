if(TARGET paseo_gltf)
  paseo_fuzzer(fuzz_gltf SOURCES fuzz_gltf.cpp DEPS paseo_gltf)
endif()
