! Built against an installed fyr: creates smoke.fit in the current folder,
! closes it, opens it again read-only and reads BITPIX through CFITSIO's own
! Fortran routine on the unit that fyr handed out. The constants and the
! interfaces come from the installed module fyr.
program smoke
    use fyr
    implicit none
    integer :: funit, blockf, status, bitpix
    character(len=80) :: comment

    status = 0
    call fyr_new('smoke', 1, .true., funit, status)
    call fyr_close(funit, status)
    call fyr_open('smoke', 'READ', funit, blockf, status)
    bitpix = -1
    if (status == 0) call ftgkyj(funit, 'BITPIX', bitpix, comment, status)
    call fyr_close(funit, status)
    if (status /= 0 .or. bitpix /= 8 .or. funit /= FYR__NOLUN) then
        print *, 'status', status, 'BITPIX', bitpix
        call flusherrors(status)
        error stop 1
    end if
end program smoke
