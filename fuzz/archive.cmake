paseo_fuzzer(fuzz_archive SOURCES fuzz_archive.cpp DEPS paseo_archive)
