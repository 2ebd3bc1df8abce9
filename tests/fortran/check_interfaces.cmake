# FYR_INTERFACES makes gfortran check every call: each wrong call below must
# be refused at compile time, and the right ones accepted, in free and in
# fixed form with the include units, and with USE FYR (the module fyr.mod
# in MODULE_DIR). Run with -DFORTRAN_COMPILER, -DINCLUDE_DIR, -DMODULE_DIR
# and -DWORK_DIR.
set(right_calls
  "CALL FYR_OPEN( 'm31', 'READ', FUNIT, BLOCKF, STATUS )"
  "CALL FYR_NEW( 'm31', 1, .TRUE., FUNIT, STATUS )"
  "CALL FYR_ASSOC( 'IN', 'READ', FUNIT, BLOCKF, STATUS )"
  "CALL FYR_CREAT( 'OUT', 1, .FALSE., FUNIT, STATUS )"
  "CALL FYR_SCADC( FC, 'OUT', STATUS )"
  "CALL FYR_FC2HD( FC, .FALSE., FUNIT, STATUS )"
  "CALL FYR_RETRD( 2, 1, DOUBLES, DVALUE, STATUS )"
  "CALL FYR_WHISR( N, FUNIT, STATUS )"
  "CALL FYR_HECHO( 2, LINES, STATUS )"
  "CALL FYR_HDATE( DATE, STATUS )"
  "CALL FYR_WPROV( FC, FUNIT, STATUS )"
  "CALL FYR_PCADC( FC, FUNIT, STATUS )"
  "CALL FYR_BT2FT( FUNIT, 'WCS-TAB', 1, 0, FC, STATUS )"
  "CALL FYR_FT2BT( FC, FUNIT, 'WCS-TAB', 1, .TRUE., STATUS )"
  "CALL FYR_BTHDU( FUNIT, 2, 1, -1, FC, STATUS )"
  "N = PENDINGERRORCOUNT()"
  "CALL KEL_GETFITSD( FC, 'RA_OBJ', DVALUE, FOUND, STATUS )"
  "CALL KEL_SETFITSS( FC, 'OBJECT', 'M31', ' ', STATUS )"
  "CALL KEL_GETCOLUMND( FC, 'FLUX', 2, DOUBLES, N, STATUS )"
  "CALL KEL_PUTCOLUMNR( FC, 'FLUX', 2, REALS, STATUS )"
  "CALL KEL_MAPGET0C( FC, 'KEY', DATE, FOUND, STATUS )"
  "CALL KEL_GETCOLUMNUK( FC, 'UBIG', 2, WIDES, N, STATUS )"
  "CALL KEL_PUTCOLUMNX( FC, 'BITS', 2, BYTES, STATUS )"
  "CALL KEL_GETCOLUMNCR( FC, 'Z', 2, PAIRS, N, STATUS )"
  "CALL KEL_PUTCOLUMNCD( FC, 'ZZ', 2, DPAIRS, STATUS )"
  "CALL KEL_GETCOLUMNL( FC, 'FLAG', 2, FLAGS, DEFS, N, STATUS )"
  "CALL KEL_PUTCOLUMNLB( FC, 'FLAG', 2, BYTES, STATUS )"
  "CALL KEL_SETTABLEHEADER( FC, N, STATUS )"
  "CALL KEL_SETTABLECARD( FC, 'HISTORY copied', STATUS )"
  "CALL KEL_DELTABLECARD( FC, 'TDISP%d', N, STATUS )"
  "CALL KEL_MAPPUT1K( FC, 'WIDE', 2, WIDES, ' ', STATUS )"
  "CALL KEL_MAPGET1D( FC, 'SCALES', 2, N, DOUBLES, FOUND, STATUS )"
  "CALL KEL_MAPKEY( FC, 1, DATE, STATUS )"
  "CALL KEL_PURGEFITS( FC, LINES, 2, N, STATUS )"
  "CALL KEL_GETCARDS( FC, 2, LINES, N, STATUS )"
  "N = KEL__UKINTTYPE + KEL__LOGICALTYPE + KEL__DCOMPLEXTYPE"
  "IF ( STATUS .EQ. PARAM__NULL .OR. STATUS .EQ. PARAM__ABORT ) N = 0")
set(wrong_calls
  # a flag given as an integer
  "CALL FYR_FT2BT( FC, FUNIT, 'WCS-TAB', 1, 1, STATUS )"
  # the table returned into a constant
  "CALL FYR_BT2FT( FUNIT, 'WCS-TAB', 1, 0, 0, STATUS )"
  # a missing argument (BLOCKF)
  "CALL FYR_OPEN( 'm31', 'READ', FUNIT, STATUS )"
  # an integer where a text goes
  "CALL FYR_OPEN( 1, 'READ', FUNIT, BLOCKF, STATUS )"
  # an integer where a flag goes
  "CALL FYR_NEW( 'm31', 1, 1, FUNIT, STATUS )"
  # a constant where the routine returns a value
  "CALL FYR_CLOSE( 5, STATUS )"
  # an array of the wrong kind
  "CALL FYR_RETRD( 2, 1, REALS, DVALUE, STATUS )"
  # the parameter's name where the provenance goes
  "CALL FYR_SCADC( 'OUT', FC, STATUS )"
  # a flag where the blocking factor goes, and the flag missing
  "CALL FYR_CREAT( 'OUT', .FALSE., FUNIT, STATUS )"
  # an extra argument
  "CALL FYR_CLEAN( FC, 1, STATUS )"
  # a text where the dataset goes
  "CALL FYR_WHISR( 'm31', FUNIT, STATUS )"
  # an integer where the lines go
  "CALL FYR_HECHO( 1, N, STATUS )"
  # a constant where the date is returned
  "CALL FYR_HDATE( '2009-JAN-05 13:22:41.000', STATUS )"
  # the unit missing
  "CALL FYR_PCADC( FC, STATUS )"
  # an extension name where the HDU number goes
  "CALL FYR_BTHDU( FUNIT, 'EVENTS', 1, -1, FC, STATUS )"
  # the row count missing
  "CALL FYR_BTHDU( FUNIT, 2, 1, FC, STATUS )"
  # default integers where 64-bit ones go
  "CALL KEL_GETCOLUMNUK( FC, 'UBIG', 2, INTS, N, STATUS )"
  # reals where the bytes of a bit column go
  "CALL KEL_GETCOLUMNX( FC, 'BITS', 2, REALS, N, STATUS )"
  # single complex numbers where double ones go
  "CALL KEL_GETCOLUMNCD( FC, 'ZZ', 2, PAIRS, N, STATUS )"
  # the flags of defined elements missing
  "CALL KEL_PUTCOLUMNL( FC, 'FLAG', 2, FLAGS, STATUS )"
  # LOGICALs where a logical column's bytes go
  "CALL KEL_PUTCOLUMNLB( FC, 'FLAG', 2, FLAGS, STATUS )"
  # an identifier where the card goes
  "CALL KEL_SETTABLECARD( FC, FC, STATUS )"
  # the count of deleted cards returned into a constant
  "CALL KEL_DELTABLECARD( FC, 'TDISP%d', 0, STATUS )"
  # the count of values missing
  "CALL KEL_MAPGET1D( FC, 'SCALES', 2, DOUBLES, FOUND, STATUS )"
  # default integers where 64-bit ones go
  "CALL KEL_MAPPUT1K( FC, 'WIDE', 2, INTS, ' ', STATUS )"
  # one template where the count of them goes
  "CALL KEL_PURGEFITS( FC, 'BIG', N, STATUS )"
  # the cards copied into a constant
  "CALL KEL_GETCARDS( FC, 2, 'NAXIS', N, STATUS )")

function(compile_call call form result)
  string(MD5 name "${form}${call}")
  if(form STREQUAL "fixed")
    set(file ${WORK_DIR}/${name}.f)
  else()
    set(file ${WORK_DIR}/${name}.f90)
  endif()
  if(form STREQUAL "module")
    set(declarations "      USE FYR\n      IMPLICIT NONE\n")
  else()
    set(declarations "      IMPLICIT NONE\n      INCLUDE 'FYR_PAR'\n      INCLUDE 'FYR_INTERFACES'\n")
  endif()
  file(WRITE ${file}
    "      PROGRAM CHECK\n"
    "${declarations}"
    "      INTEGER FUNIT, BLOCKF, STATUS, FC, N\n"
    "      LOGICAL FOUND\n"
    "      REAL REALS(2)\n"
    "      INTEGER INTS(2)\n"
    "      INTEGER(KIND=1) BYTES(2)\n"
    "      INTEGER(KIND=8) WIDES(2)\n"
    "      LOGICAL FLAGS(2), DEFS(2)\n"
    "      COMPLEX PAIRS(2)\n"
    "      COMPLEX(KIND=8) DPAIRS(2)\n"
    "      DOUBLE PRECISION DOUBLES(2), DVALUE\n"
    "      CHARACTER(LEN=24) DATE, LINES(2)\n"
    "      STATUS = 0\n"
    "      FC = 0\n"
    "      ${call}\n"
    "      END\n")
  execute_process(COMMAND ${FORTRAN_COMPILER} -fsyntax-only -I${INCLUDE_DIR} -I${MODULE_DIR}
                          ${file} WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${failed} PARENT_SCOPE)
  set(compiler_output "${out}${err}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})
foreach(form free fixed module)
  foreach(call IN LISTS right_calls)
    compile_call("${call}" ${form} failed)
    if(failed)
      message(FATAL_ERROR "${form} form: the right call `${call}` is refused:\n${compiler_output}")
    endif()
  endforeach()
  foreach(call IN LISTS wrong_calls)
    compile_call("${call}" ${form} failed)
    if(NOT failed)
      message(FATAL_ERROR "${form} form: the wrong call `${call}` compiles")
    endif()
  endforeach()
endforeach()
