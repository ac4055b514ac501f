# The demo desktop as the README's run command opens it: moving on screen at once.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  add_test(NAME e2e_demo_moving
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${Python3_EXECUTABLE} -B
            ${CMAKE_CURRENT_SOURCE_DIR}/e2e/demo_e2e.py ${FW_PROGRAM_DIR}/flarewave)
  # X servers started side by side by xvfb-run -a can pick the same display.
  set_tests_properties(e2e_demo_moving PROPERTIES TIMEOUT 90 RESOURCE_LOCK xserver)
endif()
