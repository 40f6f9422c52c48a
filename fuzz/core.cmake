paseo_fuzzer(fuzz_ini SOURCES fuzz_ini.cpp DEPS paseo_core)
