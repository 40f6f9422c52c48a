if(TARGET paseo_app)
  paseo_bench(paseo_app_bench SOURCES app_bench.cpp allocation_counter.cpp DEPS paseo_app paseo_formats)
  target_compile_definitions(paseo_app_bench PRIVATE PASEO_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/samples")
endif()
