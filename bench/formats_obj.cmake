# The OBJ reader against assimp (the speed to beat; linked into this benchmark only).
if(TARGET paseo_obj)
  find_package(assimp REQUIRED)
  # Its own main: it starts itself again to time assimp in a fresh process.
  add_executable(paseo_obj_bench formats_obj_bench.cpp allocation_counter.cpp)
  target_link_libraries(paseo_obj_bench PRIVATE paseo_obj paseo_writers assimp::assimp benchmark::benchmark)
  # A first load is measured in a fresh paseo-info, where every page the load touches is new.
  if(TARGET paseo-info)
    add_dependencies(paseo_obj_bench paseo-info)
    target_compile_definitions(paseo_obj_bench PRIVATE PASEO_INFO="$<TARGET_FILE:paseo-info>")
  endif()
endif()
