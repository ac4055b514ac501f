include(GNUInstallDirs)

# The installed program folder, below the prefix: the executables and the extension folders
# beside them, as in the build's bin/.
set(FW_INSTALL_PROGRAM_DIR "${CMAKE_INSTALL_LIBDIR}/flarewave" CACHE STRING
    "Folder of the installed program, relative to the install prefix")

# fw_add_extension(<target> OUTPUT <name.dll> DIR <folder> [KIT] SOURCES <files...>
#                  [VIEW <files...>])
# Builds a plug-in as a shared object that keeps its ".dll" name on every platform,
# since desktop files name modules by file name. A plug-in built into the program folder
# (FW_PROGRAM_DIR or a folder below it) is installed into the same place of the installed
# program folder; one built anywhere else, as the tests' are, is not installed.
# KIT builds it on the plug-in kit of extensions/common. VIEW names the sources of its settings
# views: with the program's Qt they are built in, with the kit's part for views, and
# FW_HAS_VIEW is defined; without it the plug-in has no views.
function(fw_add_extension target)
  cmake_parse_arguments(ARG "KIT" "OUTPUT;DIR" "SOURCES;VIEW" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  flarewave_plugin_name(${target} ${ARG_OUTPUT})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_DIR})
  if(ARG_KIT OR ARG_VIEW)
    target_link_libraries(${target} PRIVATE fw_kit)
  endif()
  if(ARG_VIEW AND FW_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    target_sources(${target} PRIVATE ${ARG_VIEW} ${PROJECT_SOURCE_DIR}/extensions/common/fw_view.cpp)
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    target_compile_definitions(${target} PRIVATE FW_HAS_VIEW)
  endif()
  get_filename_component(dir ${ARG_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  file(RELATIVE_PATH sub ${FW_PROGRAM_DIR} ${dir})
  if(NOT sub MATCHES "^\\.\\.(/|$)" AND NOT IS_ABSOLUTE "${sub}")
    install(TARGETS ${target} LIBRARY DESTINATION ${FW_INSTALL_PROGRAM_DIR}/${sub})
  endif()
endfunction()
