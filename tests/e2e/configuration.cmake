# The configuration dialog under real X input: one program start per case.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  fw_add_x_cases(e2e_configuration_ ${CMAKE_CURRENT_SOURCE_DIR}/e2e/configuration_e2e.py ${FW_PROGRAM_DIR}/flarewave 90
                 CASES ok_and_cancel driver_page startup_question)
endif()
