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
