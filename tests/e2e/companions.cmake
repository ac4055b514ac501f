# The companion programs with two running instances: stand-ins of our own record when they
# start and when they are asked to close.
if(FW_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(fw_companion ${CMAKE_CURRENT_SOURCE_DIR}/e2e/companion.cpp)
  target_link_libraries(fw_companion PRIVATE Qt6::Widgets)
  if(XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
    add_test(NAME e2e_mainwindow_companions
      COMMAND ${FW_WITH_DISPLAY} 1280x1024x24 ${Python3_EXECUTABLE} -B
              ${CMAKE_CURRENT_SOURCE_DIR}/e2e/companions_e2e.py $<TARGET_FILE:flarewave> $<TARGET_FILE:fw_companion>)
    set_tests_properties(e2e_mainwindow_companions PROPERTIES TIMEOUT 90)
  endif()
endif()

# Minimized into a notification area: trayer is the tray.
find_program(TRAYER trayer)
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND TRAYER AND Python3_Interpreter_FOUND)
  add_test(NAME e2e_mainwindow_tray
    COMMAND ${FW_WITH_DISPLAY} 1280x1024x24 ${Python3_EXECUTABLE} -B
            ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tray_e2e.py $<TARGET_FILE:flarewave>)
  set_tests_properties(e2e_mainwindow_tray PROPERTIES TIMEOUT 90)
endif()
