if(TARGET paseo_3ds)
  paseo_fuzzer(fuzz_3ds SOURCES fuzz_3ds.cpp DEPS paseo_3ds)
endif()
