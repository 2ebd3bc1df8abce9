# Checks the section-3 manual pages of the build tree against what the
# libraries export:
#   - every function that a C program calls in LIBRARIES (their dynamic
#     symbols but the Fortran entry points, whose names end in "_") has a
#     page of its own: fyrOpen.3, and kelGetFitsS.3 for
#     fyrenv_kelGetFitsS, the prefix left out as the headers' comments
#     write the names;
#   - every Fortran entry point (fyr_open_, kel_getfitsi_ ...) has its
#     comment in INTERFACES, from which fyr_fortran.3 describes it, and
#     every routine described there is one the libraries export;
#   - each of OVERVIEWS (fyr, fyrenv_kel ...) has its page;
#   - every page of PAGE_LIST (a file of paths, one a line: the pages the
#     build makes) renders (groff -man -ww: every warning on)
#     without a warning, and every page that one names in a .BR reference
#     of section 3 is there.
# Each failure names the function or page.
#
#   cmake -DLIBRARIES="libfyr_quor.so.0;libfyrenv.so.0" -DNM=<nm>
#         -DOVERVIEWS="fyr;fyrenv_kel;..." -DPAGES=<folder> -DGROFF=<groff>
#         -DPAGE_LIST=<file>
#         -DAWK=<awk> -DFORTRAN_MAKER="manpage_roff.awk;fortran_manpage.awk"
#         -DINTERFACES=FYR_INTERFACES -P check_manpages.cmake
cmake_minimum_required(VERSION 3.21)

set(failures "")
file(STRINGS ${PAGE_LIST} pages)
set(made "")
foreach(page IN LISTS pages)
  get_filename_component(name ${page} NAME_WE)
  list(APPEND made ${name})
endforeach()

# The functions a C program calls and the Fortran entry points: defined
# text symbols, their version suffix (@@FYR_QUOR_0) dropped.
set(functions "")
set(fortran_routines "")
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
    if(name MATCHES "_$")
      string(REGEX REPLACE "_$" "" routine "${name}")
      string(TOUPPER "${routine}" routine)
      list(APPEND fortran_routines ${routine})
    else()
      list(APPEND functions ${name})
    endif()
  endforeach()
endforeach()
list(LENGTH functions count)
foreach(function IN LISTS functions)
  string(REGEX REPLACE "^fyrenv_" "" page "${function}")
  if(NOT page IN_LIST made)
    string(APPEND failures "${function} has no manual page (${PAGES}/${page}.3)\n")
  endif()
endforeach()

list(TRANSFORM FORTRAN_MAKER PREPEND "-f;")
execute_process(COMMAND ${AWK} -v list=1 ${FORTRAN_MAKER} ${INTERFACES}
                RESULT_VARIABLE result OUTPUT_VARIABLE documented ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the Fortran page maker could not read ${INTERFACES}: ${errors}")
endif()
string(STRIP "${documented}" documented)
string(REPLACE "\n" ";" documented "${documented}")
foreach(routine IN LISTS fortran_routines)
  if(NOT routine IN_LIST documented)
    string(APPEND failures "${routine} has no comment above its interface in ${INTERFACES} "
                           "(\"!  ${routine}: what it does ...\" right above its first line), "
                           "so fyr_fortran.3 does not describe it\n")
  endif()
endforeach()
foreach(routine IN LISTS documented)
  if(NOT routine IN_LIST fortran_routines)
    string(APPEND failures "${INTERFACES} describes ${routine}, which neither library exports\n")
  endif()
endforeach()

foreach(overview IN LISTS OVERVIEWS)
  if(NOT overview IN_LIST made)
    string(APPEND failures "missing overview page: ${PAGES}/${overview}.3\n")
  endif()
endforeach()

foreach(page IN LISTS pages)
  if(NOT EXISTS ${page})
    string(APPEND failures "${page} is not made\n")
    continue()
  endif()
  execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${page}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    string(APPEND failures "${page}: exit ${result}, warnings:\n${warnings}\n")
  endif()
  file(STRINGS ${page} references REGEX "^\\.BR [A-Za-z_][A-Za-z0-9_]* \\(3\\)")
  list(REMOVE_DUPLICATES references)
  foreach(reference IN LISTS references)
    string(REGEX REPLACE "^\\.BR ([A-Za-z0-9_]+) .*" "\\1" named "${reference}")
    if(NOT named IN_LIST made)
      get_filename_component(name ${page} NAME)
      string(APPEND failures "${name} names ${named}(3), which has no page\n")
    endif()
  endforeach()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH pages rendered)
list(LENGTH fortran_routines described)
message(STATUS "${count} C functions have pages, ${described} Fortran routines are described; "
               "${rendered} pages render without warnings")
