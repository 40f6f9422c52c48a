if(TARGET paseo_render)
  paseo_bench(paseo_render_bench SOURCES render_bench.cpp DEPS paseo_render paseo_scene paseo_models paseo_materials)
endif()
