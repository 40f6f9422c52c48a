if(TARGET paseo_tools)
  paseo_bench(paseo_tools_bench SOURCES tools_bench.cpp DEPS paseo_tools paseo_formats paseo_writers)
endif()
