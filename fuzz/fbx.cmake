if(TARGET paseo_fbx)
  paseo_fuzzer(fuzz_fbx SOURCES fuzz_fbx.cpp DEPS paseo_fbx)
endif()
