# fw_add_extension(<target> OUTPUT <name.dll> DIR <folder> SOURCES <files...>)
# Builds a plug-in as a shared object that keeps its ".dll" name on every platform,
# since desktop files name modules by file name.
function(fw_add_extension target)
  cmake_parse_arguments(ARG "" "OUTPUT;DIR" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  get_filename_component(base ${ARG_OUTPUT} NAME_WE)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${base} SUFFIX ".dll"
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${ARG_DIR})
endfunction()
