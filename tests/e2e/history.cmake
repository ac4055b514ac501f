# Unsaved work asked about, recovered after a kill, never saved over, undone; failed saves told.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  fw_add_x_cases(e2e_history_ ${CMAKE_CURRENT_SOURCE_DIR}/e2e/history_e2e.py ${FW_PROGRAM_DIR}/flarewave 120 CASES
                 ask_new ask_open ask_exit ask_close recover_after_kill incomplete_open undo_redo
                 save_disk_full save_read_only settings_write_fails terminate_during_start_box)
endif()
