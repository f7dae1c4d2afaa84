# Renders the manual page IN as text to OUT, as Notepad reads it: UTF-8, its
# hyphens ASCII (text.tmac), every line ending in CR LF:
# cmake -DGROFF=... -DIN=... -DOUT=... -P render_text.cmake
execute_process(
  COMMAND "${GROFF}" -k -man -Tutf8 -P-cbou "${CMAKE_CURRENT_LIST_DIR}/text.tmac" "${IN}"
  OUTPUT_VARIABLE text
  COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
