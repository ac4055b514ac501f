# The configuration dialog under real X input: one program start per case.
if(FW_BUILD_GUI AND XVFB_RUN AND XDOTOOL AND Python3_Interpreter_FOUND)
  foreach(case ok_and_cancel driver_page startup_question)
    add_test(NAME e2e_configuration_${case}
      COMMAND ${FW_WITH_DISPLAY} 1280x1024x24 ${Python3_EXECUTABLE} -B
              ${CMAKE_CURRENT_SOURCE_DIR}/e2e/configuration_e2e.py ${FW_PROGRAM_DIR}/flarewave ${case})
    set_tests_properties(e2e_configuration_${case} PROPERTIES TIMEOUT 90)
  endforeach()
endif()
