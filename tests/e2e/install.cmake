# cmake --install into a temporary prefix, and the program run from there as a user would.
add_test(NAME install_layout
  COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND})
set_tests_properties(install_layout PROPERTIES TIMEOUT 120)
