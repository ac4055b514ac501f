# The main window's commands under real X input, one program start per case.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  fw_add_x_cases(e2e_mainwindow_ ${CMAKE_CURRENT_SOURCE_DIR}/e2e/mainwindow_e2e.py ${FW_PROGRAM_DIR}/flarewave 90
                 CASES lock tool_bar scroll_indicator view_toggles)
endif()
