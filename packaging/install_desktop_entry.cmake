# Writes the desktop entry for the prefix being installed and installs it. Set before this runs:
# FW_DESKTOP_TEMPLATE, FW_DESKTOP_FILE, FW_INSTALL_BINDIR, FW_INSTALL_DATADIR.

set(program "${CMAKE_INSTALL_PREFIX}/${FW_INSTALL_BINDIR}/flarewave")
# A path of plain characters stands as it is; any other is quoted, with the characters that
# quoting reserves escaped. The value is a string too, so its backslashes are doubled, and
# "%" is a field code unless doubled.
if(program MATCHES "^[A-Za-z0-9_/.,+:=@-]+$")
  set(FW_EXEC "${program}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${program}")
  set(FW_EXEC "\"${quoted}\"")
endif()
string(REPLACE "\\" "\\\\" FW_EXEC "${FW_EXEC}")
string(REPLACE "%" "%%" FW_EXEC "${FW_EXEC}")

configure_file("${FW_DESKTOP_TEMPLATE}" "${FW_DESKTOP_FILE}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${FW_INSTALL_DATADIR}/applications" TYPE FILE
  FILES "${FW_DESKTOP_FILE}")
