! Prints the FYR__ constants of FYR_PAR, one "NAME VALUE" a line, for
! comparison with what constants.c prints from fyr.h.
program constants
    implicit none
    include 'FYR_PAR'

    call show('FYR__NOLUN', FYR__NOLUN)
    call show('FYR__MXPTH', FYR__MXPTH)
    call show('FYR__HEDLEN', FYR__HEDLEN)
    call show('FYR__FITSOK', FYR__FITSOK)
    call show('FYR__ERROR', FYR__ERROR)

contains

    subroutine show(name, value)
        character(len=*), intent(in) :: name
        integer, intent(in) :: value
        write (*, '(A, 1X, I0)') name, value
    end subroutine show

end program constants
