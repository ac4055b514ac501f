# The DMX monitor and an output's details window under real X input, with a receiver of the test's own.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  fw_add_x_cases(e2e_monitor_ ${CMAKE_CURRENT_SOURCE_DIR}/e2e/monitor_e2e.py ${FW_PROGRAM_DIR}/flarewave 90
                 SCREEN 2000x1200x24 CASES monitor_and_details)
endif()
