paseo_bench(paseo_models_bench SOURCES models_bench.cpp allocation_counter.cpp DEPS paseo_models)
