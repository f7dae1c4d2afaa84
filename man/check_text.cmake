# The manual pages as text hold the ASCII hyphen-minus alone, never U+2010
# (which groff makes of a "-" and of a word broken at a line's end) or
# U+2212, and each names its --help: cmake -DTEXTS="A.txt;B.txt" -P
# check_text.cmake, each text already rendered; with -DGROFF=... and
# -DPAGES=... too, each page of PAGES is first rendered to its text of TEXTS
# as the Windows build renders it.
if(DEFINED PAGES)
  foreach(page text IN ZIP_LISTS PAGES TEXTS)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DGROFF=${GROFF} -DIN=${page} -DOUT=${text} -P
                            "${CMAKE_CURRENT_LIST_DIR}/render_text.cmake" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
foreach(text IN LISTS TEXTS)
  # The bytes in hex, each after a blank, so that a sequence is found only
  # where it starts at a byte.
  file(READ "${text}" hex HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
  foreach(character " e2 80 90:U+2010" " e2 88 92:U+2212")
    string(REPLACE ":" ";" character "${character}")
    list(GET character 0 sequence)
    list(GET character 1 name)
    string(FIND "${bytes}" "${sequence}" at)
    if(NOT at EQUAL -1)
      message(SEND_ERROR "${text} holds ${name}, not the ASCII hyphen-minus")
    endif()
  endforeach()
  file(READ "${text}" content)
  if(NOT content MATCHES "--help")
    message(SEND_ERROR "${text} does not name --help")
  endif()
endforeach()
