# Run by CPack as it stages each package, before the installed files: the
# .tar.gz gets the README at its top, where whoever unpacks it looks first.
# The Debian package keeps it in /usr/share/doc/d88cut/ alone.
if(CPACK_GENERATOR STREQUAL "TGZ")
  file(INSTALL "${CPACK_D88CUT_README}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
endif()
