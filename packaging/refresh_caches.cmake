# Refreshes the MIME and desktop caches of the prefix just installed. Set before this runs:
# FW_INSTALL_DATADIR, FW_UPDATE_MIME_DATABASE, FW_UPDATE_DESKTOP_DATABASE (empty: skip).

if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

function(refresh tool folder)
  if(NOT tool)
    return()
  endif()
  # Quiet unless it fails: update-mime-database notes every prefix outside XDG_DATA_DIRS.
  execute_process(COMMAND "${tool}" "${CMAKE_INSTALL_PREFIX}/${FW_INSTALL_DATADIR}/${folder}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    message(WARNING "${tool} failed: ${said}")
  endif()
endfunction()

refresh("${FW_UPDATE_MIME_DATABASE}" mime)
refresh("${FW_UPDATE_DESKTOP_DATABASE}" applications)
