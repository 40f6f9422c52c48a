if(TARGET paseo_maker)
  paseo_bench(paseo_maker_bench SOURCES maker_bench.cpp DEPS paseo_maker)
endif()
