if(TARGET paseo_stl)
  paseo_fuzzer(fuzz_stl SOURCES fuzz_stl.cpp DEPS paseo_stl)
endif()
