# Faulty modules in the window: marked, and the window still answers.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  fw_add_x_cases(e2e_faults_ ${CMAKE_CURRENT_SOURCE_DIR}/e2e/faults_e2e.py ${FW_TEST_PROGRAM_DIR}/flarewave 120
                 CASES faults_marked crash_note junk_component)
endif()
