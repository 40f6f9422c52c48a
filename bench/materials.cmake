if(TARGET paseo_material_file)
  paseo_bench(paseo_materials_bench SOURCES materials_bench.cpp
    DEPS paseo_material_file PkgConfig::TURBOJPEG PkgConfig::STB)
endif()
