# Writes a text file for the Windows zip as ASCII with CR LF line ends; a
# man page (INPUT ending in .1) is set as plain text first, where Windows
# has no man(1):
#   cmake -DGROFF=... -DINPUT=file -DOUTPUT=file.txt -P windows_text.cmake
if(INPUT MATCHES "\\.1$")
  # The ASCII device gives plain hyphens and quotes; ascii.tmac spells the
  # letters it lacks. Bullets come out overstruck ("+", backspace, "o"):
  # the backspace and the character before it go.
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbu ${CMAKE_CURRENT_LIST_DIR}/ascii.tmac ${INPUT}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff failed on ${INPUT}: ${errors}")
  endif()
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" text "${text}")
else()
  file(READ ${INPUT} text)
endif()
# Printable ASCII, tabs and line feeds only: no CR LF twice, nothing that
# a Windows code page shows otherwise.
string(REGEX MATCH "[^\t\n -~]" other "${text}")
if(NOT other STREQUAL "")
  message(FATAL_ERROR "${INPUT}: a character that is not printable ASCII")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
