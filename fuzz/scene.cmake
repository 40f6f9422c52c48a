paseo_fuzzer(fuzz_scene_file SOURCES fuzz_scene_file.cpp DEPS paseo_scene)
