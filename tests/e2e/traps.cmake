# Ways the windows could trap the user, one program start per case; openbox and trayer for the
# cases that need a window manager or a notification area.
find_program(OPENBOX openbox)
find_program(TRAYER trayer)
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  set(cases long_status details_on_screen question_during_paste titles)
  if(OPENBOX)
    list(APPEND cases managers_on_top managers_on_top_from_start)
    if(TRAYER)
      list(APPEND cases configuration_minimized tray_restores_windows)
    endif()
  endif()
  fw_add_x_cases(e2e_mainwindow_trap_ ${CMAKE_CURRENT_SOURCE_DIR}/e2e/traps_e2e.py ${FW_PROGRAM_DIR}/flarewave 90
                 CASES ${cases})
  # The DLOP picker needs a DLOP: the test program folder has one.
  fw_add_x_cases(e2e_mainwindow_trap_ ${CMAKE_CURRENT_SOURCE_DIR}/e2e/traps_e2e.py ${FW_TEST_PROGRAM_DIR}/flarewave 90
                 CASES dlop_picker_title)
endif()
