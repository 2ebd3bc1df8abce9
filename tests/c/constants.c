/* Prints the FYR__ constants of fyr.h, the PARAM__ statuses of the
 * parameter service and the KEL__ status and type codes of the object
 * library, one "NAME VALUE" a line, for comparison with what constants.f90
 * prints from FYR_PAR. */
#include <fyr.h>

#include <stdio.h>

int main(void) {
    printf("FYR__NOLUN %d\n", FYR__NOLUN);
    printf("FYR__MXPTH %d\n", FYR__MXPTH);
    printf("FYR__HEDLEN %d\n", FYR__HEDLEN);
    printf("FYR__FITSOK %d\n", FYR__FITSOK);
    printf("FYR__ERROR %d\n", FYR__ERROR);
    printf("PARAM__NULL %d\n", PARAM__NULL);
    printf("PARAM__ABORT %d\n", PARAM__ABORT);
    printf("PARAM__NOVALUE %d\n", PARAM__NOVALUE);
    printf("PARAM__UNKNOWN %d\n", PARAM__UNKNOWN);
    printf("PARAM__TOOLONG %d\n", PARAM__TOOLONG);
    printf("KEL__ERROR %d\n", KEL__ERROR);
    printf("KEL__INTTYPE %d\n", KEL__INTTYPE);
    printf("KEL__DOUBLETYPE %d\n", KEL__DOUBLETYPE);
    printf("KEL__STRINGTYPE %d\n", KEL__STRINGTYPE);
    printf("KEL__FLOATTYPE %d\n", KEL__FLOATTYPE);
    printf("KEL__SINTTYPE %d\n", KEL__SINTTYPE);
    printf("KEL__BYTETYPE %d\n", KEL__BYTETYPE);
    printf("KEL__KINTTYPE %d\n", KEL__KINTTYPE);
    printf("KEL__UKINTTYPE %d\n", KEL__UKINTTYPE);
    printf("KEL__LOGICALTYPE %d\n", KEL__LOGICALTYPE);
    printf("KEL__BITTYPE %d\n", KEL__BITTYPE);
    printf("KEL__COMPLEXTYPE %d\n", KEL__COMPLEXTYPE);
    printf("KEL__DCOMPLEXTYPE %d\n", KEL__DCOMPLEXTYPE);
    printf("KEL__BADTYPE %d\n", KEL__BADTYPE);
    printf("KEL__OBJECTTYPE %d\n", KEL__OBJECTTYPE);
    printf("KEL__UNDEFTYPE %d\n", KEL__UNDEFTYPE);
    return 0;
}
