! Prints the FYR__ and PARAM__ constants of FYR_PAR, one "NAME VALUE" a line, for
! comparison with what constants.c prints from fyr.h.
program constants
    implicit none
    include 'FYR_PAR'

    call show('FYR__NOLUN', FYR__NOLUN)
    call show('FYR__MXPTH', FYR__MXPTH)
    call show('FYR__HEDLEN', FYR__HEDLEN)
    call show('FYR__FITSOK', FYR__FITSOK)
    call show('FYR__ERROR', FYR__ERROR)
    call show('PARAM__NULL', PARAM__NULL)
    call show('PARAM__ABORT', PARAM__ABORT)
    call show('PARAM__NOVALUE', PARAM__NOVALUE)
    call show('PARAM__UNKNOWN', PARAM__UNKNOWN)
    call show('PARAM__TOOLONG', PARAM__TOOLONG)

contains

    subroutine show(name, value)
        character(len=*), intent(in) :: name
        integer, intent(in) :: value
        write (*, '(A, 1X, I0)') name, value
    end subroutine show

end program constants
