# Runs the C and the Fortran constants programs and compares what they print:
# the same names with the same values. Both must also name every FYR__,
# PARAM__ and KEL__ constant that the C headers define (with the headers
# they include from INCLUDE_DIRS, so that a header split into others is
# still read whole) and FYR_PAR declares, so that a constant added to one
# of them alone, or left out of the programs, fails here.
#
#   cmake -DC_PROGRAM=... -DFORTRAN_PROGRAM=... -DC_HEADERS=".../fyr.h;.../kel.h"
#         -DINCLUDE_DIRS=".../fyr/include;.../services/include"
#         -DFORTRAN_INCLUDE=.../FYR_PAR -P compare_constants.cmake

cmake_policy(SET CMP0057 NEW)
set(prefixes "(FYR|PARAM|KEL)__")

function(run_program program result)
  execute_process(COMMAND ${program} OUTPUT_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} failed: ${rc}")
  endif()
  string(REGEX REPLACE "\n$" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  list(SORT lines)
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

run_program(${C_PROGRAM} from_c)
run_program(${FORTRAN_PROGRAM} from_fortran)
if(NOT from_c STREQUAL from_fortran)
  message(FATAL_ERROR "the C headers and FYR_PAR disagree:\n  C:       ${from_c}\n  Fortran: ${from_fortran}")
endif()

set(printed)
foreach(line IN LISTS from_c)
  string(REGEX REPLACE " .*" "" name "${line}")
  list(APPEND printed ${name})
endforeach()

# `header` and every header it includes that one of INCLUDE_DIRS (or its
# own folder, for a quoted name) holds, each once, into `read`.
function(read_with_includes header)
  if(header IN_LIST read)
    return()
  endif()
  list(APPEND read ${header})
  get_filename_component(folder ${header} DIRECTORY)
  file(STRINGS ${header} includes REGEX "^# *include *[<\"][^>\"]+[>\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^# *include *[<\"]([^>\"]+)[>\"].*" "\\1" name "${line}")
    foreach(dir IN LISTS folder INCLUDE_DIRS)
      if(EXISTS ${dir}/${name})
        read_with_includes(${dir}/${name})
        break()
      endif()
    endforeach()
  endforeach()
  set(read "${read}" PARENT_SCOPE)
endfunction()

set(read)
foreach(header IN LISTS C_HEADERS)
  read_with_includes(${header})
endforeach()
set(defines)
foreach(header IN LISTS read)
  file(STRINGS ${header} found REGEX "^# *define ${prefixes}[A-Z0-9_]+ ")
  list(APPEND defines ${found})
endforeach()
file(STRINGS ${FORTRAN_INCLUDE} parameters REGEX "PARAMETER *\\( *${prefixes}[A-Z0-9_]+ *=")
set(declared)
foreach(line IN LISTS defines parameters)
  string(REGEX MATCH "${prefixes}[A-Z0-9_]+" name "${line}")
  list(APPEND declared ${name})
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)
list(SORT printed)
if(NOT declared STREQUAL printed)
  message(FATAL_ERROR "constants declared in the C headers or FYR_PAR: ${declared}\n"
                      "constants the programs compare: ${printed}")
endif()
list(LENGTH printed count)
list(LENGTH read nread)
message(STATUS "${nread} C headers and FYR_PAR agree on ${count} constants")
