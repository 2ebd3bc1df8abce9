! The checks that the Fortran test programs share: each compares what a
! call gave with what it must give and stops the program with exit code 1,
! naming the check, at the first that fails.
module fyr_checks
    implicit none
    private
    public :: check_int, check_true, check_text

contains

    subroutine check_int(what, want, got)
        character(len=*), intent(in) :: what
        integer, intent(in) :: want, got
        if (want /= got) then
            write (*, '(3A, I0, A, I0)') 'FAIL ', what, ': want ', want, ' got ', got
            stop 1
        end if
    end subroutine check_int

    subroutine check_true(what, condition)
        character(len=*), intent(in) :: what
        logical, intent(in) :: condition
        if (.not. condition) then
            write (*, '(2A)') 'FAIL ', what
            stop 1
        end if
    end subroutine check_true

    subroutine check_text(what, want, got)
        character(len=*), intent(in) :: what, want, got
        if (want /= got) then
            write (*, '(3A)') 'FAIL ', what, ':'
            write (*, '(3A)') '  want "', want, '"'
            write (*, '(3A)') '  got  "', trim(got), '"'
            stop 1
        end if
    end subroutine check_text

end module fyr_checks
