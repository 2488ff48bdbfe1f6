# Writes a man page as plain UTF-8 text with CR LF line ends, for the
# Windows zip, where there is no man(1):
#   cmake -DGROFF=... -DPAGE=page.1 -DOUTPUT=page.txt -P man_text.cmake
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbu ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff failed on ${PAGE}: ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
