if(TARGET paseo_collada)
  paseo_fuzzer(fuzz_collada SOURCES fuzz_collada.cpp DEPS paseo_collada)
endif()
