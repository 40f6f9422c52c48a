if(TARGET paseo_ply)
  paseo_fuzzer(fuzz_ply SOURCES fuzz_ply.cpp DEPS paseo_ply)
endif()
