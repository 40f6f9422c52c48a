paseo_fuzzer(fuzz_md2 SOURCES fuzz_md2.cpp DEPS paseo_md2)
paseo_fuzzer(fuzz_animation_list SOURCES fuzz_animation_list.cpp DEPS paseo_models)
