if(TARGET paseo_obj)
  paseo_fuzzer(fuzz_obj SOURCES fuzz_obj.cpp DEPS paseo_obj)
endif()
