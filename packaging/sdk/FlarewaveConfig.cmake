# find_package(Flarewave): the plug-in headers as the target Flarewave::Plugin, and
# flarewave_plugin_name(<target> <name.dll>), which names a MODULE library as the host wants it.
include("${CMAKE_CURRENT_LIST_DIR}/FlarewaveTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/FlarewavePlugin.cmake")
