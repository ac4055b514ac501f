# cmake --install into a temporary prefix, and the program run from there as a user would.
add_test(NAME install_layout
  COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND})
set_tests_properties(install_layout PROPERTIES TIMEOUT 120)

# The plug-in SDK installed alone, the example plug-in built against it out of the tree and
# loaded by the command-line tool.
find_program(FW_PKG_CONFIG pkg-config)
if(FW_PKG_CONFIG)
  add_test(NAME install_sdk
    COMMAND ${PROJECT_SOURCE_DIR}/tests/install/sdk_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND}
            ${CMAKE_GENERATOR} ${CMAKE_C_COMPILER})
  set_tests_properties(install_sdk PROPERTIES TIMEOUT 120)
endif()
