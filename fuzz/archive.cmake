paseo_fuzzer(fuzz_ini SOURCES fuzz_ini.cpp DEPS paseo_core)
paseo_fuzzer(fuzz_archive SOURCES fuzz_archive.cpp DEPS paseo_archive)
