/* Prints the FYR__ constants of fyr.h and the PARAM__ statuses of the
 * parameter service, one "NAME VALUE" a line, for comparison with what
 * constants.f90 prints from FYR_PAR. */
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
    return 0;
}
