# The COLLADA, PLY and STL readers against assimp (the speed to beat; linked into this benchmark
# only). Its own main: it starts itself again to time assimp in a fresh process.
if(TARGET paseo_collada AND TARGET paseo_ply AND TARGET paseo_stl)
  find_package(assimp REQUIRED)
  add_executable(paseo_exchange_formats_bench formats_exchange_bench.cpp)
  target_link_libraries(paseo_exchange_formats_bench PRIVATE paseo_collada paseo_ply paseo_stl paseo_writers assimp::assimp
                        benchmark::benchmark)
  # A first load is measured in a fresh paseo-info, where every page the load touches is new.
  if(TARGET paseo-info)
    add_dependencies(paseo_exchange_formats_bench paseo-info)
    target_compile_definitions(paseo_exchange_formats_bench PRIVATE PASEO_INFO="$<TARGET_FILE:paseo-info>")
  endif()
endif()
