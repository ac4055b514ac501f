# flarewave_plugin_name(<target> <file name>)
# Gives a MODULE library the file name the host looks for: the name as given, ".dll" on every
# platform (desktop files name modules by file name), and only its FW_EXPORT functions visible.
# Used by the program's own build and installed with the SDK's CMake package.
function(flarewave_plugin_name target file)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "MODULE_LIBRARY")
    message(FATAL_ERROR "flarewave_plugin_name: ${target} is no MODULE library (add_library(${target} MODULE ...))")
  endif()
  if(NOT file MATCHES "^[^/\\\\]+\\.dll$")
    message(FATAL_ERROR "flarewave_plugin_name: \"${file}\" is no file name ending in .dll")
  endif()
  string(REGEX REPLACE "\\.dll$" "" base "${file}")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${base}" SUFFIX ".dll"
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
endfunction()
