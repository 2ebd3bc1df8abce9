# Checks the section-3 manual pages of the build tree against what the
# libraries export:
#   - every function that a C program calls in LIBRARIES (their dynamic
#     symbols; the Fortran entry points, whose names end in "_", are left
#     to fyr_fortran.3) has a page of its own: fyrOpen.3, and kelGetFitsS.3
#     for fyrenv_kelGetFitsS, the prefix left out as the headers' comments
#     write the names;
#   - each of OVERVIEWS (fyr, fyrenv_kel ...) has its page;
#   - every page in PAGES renders with man without a warning, and every
#     page that one names in a .BR reference of section 3 is there.
# Each failure names the function or page.
#
#   cmake -DLIBRARIES="libfyr_quor.so.0;libfyrenv.so.0" -DNM=<nm>
#         -DOVERVIEWS="fyr;fyrenv_kel;..." -DPAGES=<folder> -DMAN=<man>
#         -P check_manpages.cmake

set(failures "")

# The functions a C program calls: defined text symbols, their version
# suffix (@@FYR_QUOR_0) dropped.
set(functions "")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -D --defined-only ${library}
                  RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${library}: ${errors}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [TWi] [A-Za-z_][A-Za-z0-9_]*" defined "${symbols}")
  if(defined STREQUAL "")
    message(FATAL_ERROR "no function found in ${library} by ${NM}")
  endif()
  foreach(line IN LISTS defined)
    string(REGEX REPLACE "^[0-9a-f]+ . " "" name "${line}")
    if(NOT name MATCHES "_$")
      list(APPEND functions ${name})
    endif()
  endforeach()
endforeach()
list(LENGTH functions count)
foreach(function IN LISTS functions)
  string(REGEX REPLACE "^fyrenv_" "" page "${function}")
  if(NOT EXISTS ${PAGES}/${page}.3)
    string(APPEND failures "${function} has no manual page (${PAGES}/${page}.3)\n")
  endif()
endforeach()

foreach(overview IN LISTS OVERVIEWS)
  if(NOT EXISTS ${PAGES}/${overview}.3)
    string(APPEND failures "missing overview page: ${PAGES}/${overview}.3\n")
  endif()
endforeach()

set(ENV{MANPAGER} cat)
set(ENV{MANWIDTH} 80)
file(GLOB pages ${PAGES}/*.3)
foreach(page IN LISTS pages)
  execute_process(COMMAND ${MAN} --warnings -l ${page}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR text STREQUAL "")
    string(APPEND failures "${page}: exit ${result}, warnings:\n${warnings}\n")
  endif()
  file(STRINGS ${page} references REGEX "^\\.BR [A-Za-z_][A-Za-z0-9_]* \\(3\\)")
  list(REMOVE_DUPLICATES references)
  foreach(reference IN LISTS references)
    string(REGEX REPLACE "^\\.BR ([A-Za-z0-9_]+) .*" "\\1" named "${reference}")
    if(NOT EXISTS ${PAGES}/${named}.3)
      get_filename_component(name ${page} NAME)
      string(APPEND failures "${name} names ${named}(3), which has no page\n")
    endif()
  endforeach()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH pages rendered)
message(STATUS "${count} C functions have pages; ${rendered} pages render without warnings")
