# The main window's commands under real X input, one program start per case.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  foreach(case lock tool_bar scroll_indicator view_toggles)
    add_test(NAME e2e_mainwindow_${case}
      COMMAND ${FW_WITH_DISPLAY} 1280x1024x24 ${Python3_EXECUTABLE} -B
              ${CMAKE_CURRENT_SOURCE_DIR}/e2e/mainwindow_e2e.py ${FW_PROGRAM_DIR}/flarewave ${case})
    set_tests_properties(e2e_mainwindow_${case} PROPERTIES TIMEOUT 90)
  endforeach()
endif()
