# The demo desktop as the README's run command opens it: moving on screen at once.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  add_test(NAME e2e_demo_moving
    COMMAND ${FW_WITH_DISPLAY} 1280x1024x24 ${Python3_EXECUTABLE} -B
            ${CMAKE_CURRENT_SOURCE_DIR}/e2e/demo_e2e.py ${FW_PROGRAM_DIR}/flarewave)
  # Takes turns with the other end-to-end tests (see tests/CMakeLists.txt).
  set_tests_properties(e2e_demo_moving PROPERTIES TIMEOUT 90 RESOURCE_LOCK xserver)
endif()
