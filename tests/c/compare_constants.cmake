# Runs the C and the Fortran constants programs and compares what they print:
# the same names with the same values. Both must also name every FYR__ and
# PARAM__ constant that the C headers define and FYR_PAR declares, so that
# a constant added to one of them alone, or left out of the programs, fails
# here.
#
#   cmake -DC_PROGRAM=... -DFORTRAN_PROGRAM=... -DC_HEADERS=".../fyr.h;.../params.h"
#         -DFORTRAN_INCLUDE=.../FYR_PAR -P compare_constants.cmake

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
  message(FATAL_ERROR "fyr.h and FYR_PAR disagree:\n  C:       ${from_c}\n  Fortran: ${from_fortran}")
endif()

set(printed)
foreach(line IN LISTS from_c)
  string(REGEX REPLACE " .*" "" name "${line}")
  list(APPEND printed ${name})
endforeach()

set(defines)
foreach(header IN LISTS C_HEADERS)
  file(STRINGS ${header} found REGEX "^#define (FYR|PARAM)__[A-Z0-9_]+ ")
  list(APPEND defines ${found})
endforeach()
file(STRINGS ${FORTRAN_INCLUDE} parameters REGEX "PARAMETER *\\( *(FYR|PARAM)__[A-Z0-9_]+ *=")
set(declared)
foreach(line IN LISTS defines parameters)
  string(REGEX MATCH "(FYR|PARAM)__[A-Z0-9_]+" name "${line}")
  list(APPEND declared ${name})
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)
list(SORT printed)
if(NOT declared STREQUAL printed)
  message(FATAL_ERROR "constants declared in fyr.h or FYR_PAR: ${declared}\n"
                      "constants the programs compare: ${printed}")
endif()
list(LENGTH printed count)
message(STATUS "fyr.h and FYR_PAR agree on ${count} constants")
