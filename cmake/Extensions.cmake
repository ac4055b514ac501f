include(GNUInstallDirs)

# The installed program folder, below the prefix: the executables and the extension folders
# beside them, as in the build's bin/.
set(FW_INSTALL_PROGRAM_DIR "${CMAKE_INSTALL_LIBDIR}/flarewave" CACHE STRING
    "Folder of the installed program, relative to the install prefix")

# fw_add_extension(<target> OUTPUT <name.dll> DIR <folder> SOURCES <files...>)
# Builds a plug-in as a shared object that keeps its ".dll" name on every platform,
# since desktop files name modules by file name. A plug-in built into the program folder
# (FW_PROGRAM_DIR or a folder below it) is installed into the same place of the installed
# program folder; one built anywhere else, as the tests' are, is not installed.
function(fw_add_extension target)
  cmake_parse_arguments(ARG "" "OUTPUT;DIR" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  get_filename_component(base ${ARG_OUTPUT} NAME_WE)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${base} SUFFIX ".dll"
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${ARG_DIR})
  get_filename_component(dir ${ARG_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  file(RELATIVE_PATH sub ${FW_PROGRAM_DIR} ${dir})
  if(NOT sub MATCHES "^\\.\\.(/|$)" AND NOT IS_ABSOLUTE "${sub}")
    install(TARGETS ${target} LIBRARY DESTINATION ${FW_INSTALL_PROGRAM_DIR}/${sub})
  endif()
endfunction()
