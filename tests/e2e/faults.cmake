# Faulty modules in the window: marked, and the window still answers.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  foreach(case faults_marked crash_note junk_component)
    add_test(NAME e2e_faults_${case}
      COMMAND ${FW_WITH_DISPLAY} 1280x1024x24 ${Python3_EXECUTABLE} -B
              ${CMAKE_CURRENT_SOURCE_DIR}/e2e/faults_e2e.py ${FW_TEST_PROGRAM_DIR}/flarewave ${case})
    set_tests_properties(e2e_faults_${case} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
