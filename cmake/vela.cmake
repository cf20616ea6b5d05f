# vela_add_test(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# Builds one GoogleTest executable and registers its tests with CTest.
# Tests run in a scratch folder of their own under the build tree.
# Without BUILD_TESTING the executable is only declared, never built (not
# in `all`, no GoogleTest), so that a folder may still set its properties.
function(vela_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT BUILD_TESTING)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    return()
  endif()
  set(labels "")
  if(ARG_LABELS)
    set(labels LABELS ${ARG_LABELS})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${labels} ENVIRONMENT "VELA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELA_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
