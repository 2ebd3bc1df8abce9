# Checks how the tools are linked, with -DINPUTS naming the file that sets
# PROGRAMS (the tools), OBJECTS (their own objects and the archives of tool
# code), ARCHIVES (the library's and the services' static archives),
# EXPORTS (the lists of exported names, one a line) and STATIC_RUNTIME:
# - no tool loads libfyr_quor or libfyrenv at start, nor, with a static C++
#   runtime, libstdc++ or libgcc_s;
# - what the tools' code takes from the archives is only what the shared
#   libraries export, as if it were linked to them.
cmake_minimum_required(VERSION 3.21)
include(${INPUTS})

foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND readelf -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf failed on ${program}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
  set(unwanted libfyr_quor libfyrenv)
  if(STATIC_RUNTIME)
    list(APPEND unwanted libstdc\\+\\+ libgcc_s)
  endif()
  foreach(library IN LISTS unwanted)
    if(needed MATCHES "\\[${library}\\.so")
      message(FATAL_ERROR "${program} loads ${library} at start")
    endif()
  endforeach()
endforeach()

# Strong definitions only: a weak one (an inline function, a template's
# instance) is one that the tools' code may define itself.
execute_process(COMMAND nm -g --defined-only ${ARCHIVES} OUTPUT_VARIABLE listing
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${ARCHIVES}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [BDGRST] [^\n]+" lines "${listing}")
list(TRANSFORM lines REPLACE "^[0-9a-f]+ . " "")
set(defined ${lines})

execute_process(COMMAND nm -u ${OBJECTS} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on the tools' objects")
endif()
string(REGEX MATCHALL " U [^\n]+" lines "${listing}")
list(TRANSFORM lines REPLACE "^ U " "")
list(REMOVE_DUPLICATES lines)

set(exported)
foreach(list IN LISTS EXPORTS)
  file(STRINGS ${list} names)
  list(APPEND exported ${names})
endforeach()

set(internal)
foreach(name IN LISTS lines)
  if(name IN_LIST defined AND NOT name IN_LIST exported)
    list(APPEND internal ${name})
  endif()
endforeach()
if(internal)
  string(REPLACE ";" " " internal "${internal}")
  message(FATAL_ERROR "the tools call what the libraries do not export: ${internal}")
endif()
