! Prints the FYR__, PARAM__ and KEL__ constants of FYR_PAR, one "NAME VALUE"
! a line, for comparison with what constants.c prints from the C headers.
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
    call show('KEL__ERROR', KEL__ERROR)
    call show('KEL__INTTYPE', KEL__INTTYPE)
    call show('KEL__DOUBLETYPE', KEL__DOUBLETYPE)
    call show('KEL__STRINGTYPE', KEL__STRINGTYPE)
    call show('KEL__FLOATTYPE', KEL__FLOATTYPE)
    call show('KEL__SINTTYPE', KEL__SINTTYPE)
    call show('KEL__BYTETYPE', KEL__BYTETYPE)
    call show('KEL__KINTTYPE', KEL__KINTTYPE)
    call show('KEL__UKINTTYPE', KEL__UKINTTYPE)
    call show('KEL__LOGICALTYPE', KEL__LOGICALTYPE)
    call show('KEL__BITTYPE', KEL__BITTYPE)
    call show('KEL__COMPLEXTYPE', KEL__COMPLEXTYPE)
    call show('KEL__DCOMPLEXTYPE', KEL__DCOMPLEXTYPE)
    call show('KEL__BADTYPE', KEL__BADTYPE)
    call show('KEL__OBJECTTYPE', KEL__OBJECTTYPE)
    call show('KEL__UNDEFTYPE', KEL__UNDEFTYPE)

contains

    subroutine show(name, value)
        character(len=*), intent(in) :: name
        integer, intent(in) :: value
        write (*, '(A, 1X, I0)') name, value
    end subroutine show

end program constants
