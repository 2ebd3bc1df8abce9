# Writes the C prototypes gfortran makes for the routines of SOURCE into
# OUTPUT. Run with -DFORTRAN_COMPILER, -DSOURCE and -DOUTPUT.
execute_process(COMMAND ${FORTRAN_COMPILER} -fc-prototypes-external -fsyntax-only ${SOURCE}
                OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${FORTRAN_COMPILER} wrote no prototypes for ${SOURCE}")
endif()
