# Checks that every function the services' installed headers declare
# carries the fyrenv_ prefix, the name the library exports: a declaration
# under a short name links only for a program that asked for the short
# names (FYRENV_SHORT_NAMES), and fails for any other.
#
#   cmake -DHEADERS=<header;...> -P check_prefixes.cmake

set(failures "")
foreach(header IN LISTS HEADERS)
  file(STRINGS ${header} declarations REGEX "^[A-Za-z][A-Za-z0-9_ ]*[ *]+[A-Za-z_][A-Za-z0-9_]*\\(")
  foreach(declaration IN LISTS declarations)
    if(declaration MATCHES "^typedef")
      continue()
    endif()
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*\\(" name "${declaration}")
    if(NOT name MATCHES "^fyrenv_")
      string(APPEND failures "${header}: ${declaration}\n")
    endif()
  endforeach()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "declared without the fyrenv_ prefix:\n${failures}")
endif()
