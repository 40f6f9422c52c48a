# paseo_library(<name> SOURCES ... [DEPS ...]): a library target paseo_<name> whose headers are
# included by their path below src/ ("platform/core/matrix.h").
function(paseo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(paseo_${name} STATIC ${ARG_SOURCES})
  target_include_directories(paseo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(paseo_${name} PUBLIC ${ARG_DEPS})
endfunction()

# paseo_test(<name> SOURCES ... DEPS ...): a GoogleTest program registered with CTest.
function(paseo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} paseo_test_support GTest::gmock GTest::gtest_main)
  # Where the tests find the source tree's files when run on their own, not by ctest.
  target_compile_definitions(${name} PRIVATE PASEO_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "PASEO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# paseo_fuzzer(<name> SOURCES ... DEPS ...): a libFuzzer target with its seed corpus in
# fuzz/corpus/<name>.
function(paseo_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# paseo_program(<target>): a program people install. It goes to bin/ and knows the project's
# version (--version), and its manual page, share/man/man1/<target>.1.gz, is made by help2man
# from the program's own --help and data/man/<target>.h2m (the sections --help does not hold),
# so the page and the help cannot drift apart. The page is built into the build tree's
# share/man/man1 as well.
if(NOT PASEO_FUZZ)
  find_program(PASEO_HELP2MAN help2man REQUIRED)
endif()
function(paseo_program target)
  target_compile_definitions(${target} PRIVATE PASEO_VERSION="${PROJECT_VERSION}")
  if(PASEO_FUZZ)
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(source ${PROJECT_SOURCE_DIR}/data/man/${target}.h2m)
  set(page ${CMAKE_BINARY_DIR}/share/man/man1/${target}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PASEO_RELEASE_EPOCH}
            ${PASEO_HELP2MAN} --no-info --no-discard-stderr --include=${source} --output=${page}
            $<TARGET_FILE:${target}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${target} ${source}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set_property(GLOBAL APPEND PROPERTY PASEO_PROGRAMS ${target})
endfunction()
