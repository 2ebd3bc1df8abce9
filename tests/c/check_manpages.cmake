# Checks the section-3 manual pages made from fyr.h: every function that
# the header declares has a page in PAGES, and man renders each page, and
# fyr.3, without a warning.
#
#   cmake -DHEADER=fyr.h -DPAGES=<folder> -DMAN=<man> -P check_manpages.cmake

file(STRINGS ${HEADER} prototypes REGEX "fyr[A-Z][A-Za-z0-9]*\\(")
set(pages ${PAGES}/fyr.3)
foreach(prototype IN LISTS prototypes)
  string(REGEX MATCH "fyr[A-Z][A-Za-z0-9]*\\(" function "${prototype}")
  string(REPLACE "(" "" function "${function}")
  # Lines of the comments that name a function with its parenthesis
  # (fyrOpen(3)) are not declarations.
  if(prototype MATCHES "^ \\*")
    continue()
  endif()
  list(APPEND pages ${PAGES}/${function}.3)
endforeach()
list(LENGTH pages count)
if(count LESS 2)
  message(FATAL_ERROR "no function found in ${HEADER}")
endif()

set(ENV{MANPAGER} cat)
set(ENV{MANWIDTH} 80)
set(failures "")
foreach(page IN LISTS pages)
  if(NOT EXISTS ${page})
    string(APPEND failures "missing page: ${page}\n")
    continue()
  endif()
  execute_process(COMMAND ${MAN} --warnings -l ${page}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR text STREQUAL "")
    string(APPEND failures "${page}: exit ${result}, warnings:\n${warnings}\n")
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${count} pages render without warnings")
