# The MD2 reader against Irrlicht's loader (every frame) and assimp's (the first frame only).
# Both rivals are linked here alone, never into the product.
if(TARGET paseo_md2)
  find_package(assimp REQUIRED)
  find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht REQUIRED)
  find_library(IRRLICHT_LIBRARY Irrlicht REQUIRED)
  # Irrlicht's headers do not compile as C++20.
  add_library(paseo_irrlicht_rival STATIC irrlicht_rival.cpp)
  set_target_properties(paseo_irrlicht_rival PROPERTIES CXX_STANDARD 17)
  target_include_directories(paseo_irrlicht_rival SYSTEM PRIVATE ${IRRLICHT_INCLUDE_DIR})
  target_link_libraries(paseo_irrlicht_rival PRIVATE ${IRRLICHT_LIBRARY})

  add_executable(paseo_md2_bench md2_bench.cpp allocation_counter.cpp)
  target_link_libraries(paseo_md2_bench PRIVATE paseo_md2 paseo_writers paseo_irrlicht_rival assimp::assimp
                        benchmark::benchmark)
  # A first load is measured in a fresh paseo-info, where every page the load touches is new.
  if(TARGET paseo-info)
    add_dependencies(paseo_md2_bench paseo-info)
    target_compile_definitions(paseo_md2_bench PRIVATE PASEO_INFO="$<TARGET_FILE:paseo-info>")
  endif()
endif()
