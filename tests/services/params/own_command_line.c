/* A program that never hands its command line over, as a Fortran program
 * cannot: its NAME=value words still reach the parameter service. Run as
 * "own_command_line IN=m31.fits other WANT=m31.fits": IN must hold what
 * WANT holds, and no one is asked. */
#include <fyrenv/errors.h>
#include <fyrenv/params.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    int status = 0;
    /* The values come back blank padded to 255 characters. */
    char in[256] = "";
    char want[256] = "";
    fyrenv_getParameterString("IN", in, 255, &status);
    fyrenv_getParameterString("WANT", want, 255, &status);
    if (status != 0 || strcmp(in, want) != 0) {
        printf("IN gave '%s', WANT '%s', status %d\n", in, want, status);
        fyrenv_flushErrors(&status);
        return 1;
    }
    printf("IN is '%s', from the process's own command line\n", in);
    return 0;
}
