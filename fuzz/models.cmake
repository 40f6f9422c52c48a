paseo_fuzzer(fuzz_native_mesh SOURCES fuzz_native_mesh.cpp DEPS paseo_models)
