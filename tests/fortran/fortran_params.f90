! The Fortran binding's parameter routines from a real Fortran program
! that takes them, and the statuses it tests by name, from the module fyr;
! the parameter names blank padded in longer variables: FYR_CREAT (over
! any made.fits of an earlier run) and FYR_ASSOC on answers typed on a
! terminal (the test types "made.fits", "missing.fits", "made.fits" and
! ":null"), a failed open shown and asked again, and the null answer's
! status and single report.
!
! Stops with exit code 1 at the first check that fails.
program fortran_params
    use fyr
    use fyr_checks
    implicit none
    character(len=16) :: param
    character(len=200) :: text
    integer :: funit, blockf, status

    status = 0
    param = 'OUT'
    call fyr_creat(param, 1, .true., funit, status)
    call check_int('FYR_CREAT status', 0, status)
    call check_true('FYR_CREAT returns a unit', funit /= FYR__NOLUN)
    call fyr_close(funit, status)

    ! missing.fits fails and is shown; made.fits is then opened.
    param = 'in'
    blockf = -1
    call fyr_assoc(param, 'READ', funit, blockf, status)
    call check_int('FYR_ASSOC status', 0, status)
    call check_true('FYR_ASSOC returns a unit', funit /= FYR__NOLUN)
    call check_int('FYR_ASSOC blocking factor', 1, blockf)
    call fyr_close(funit, status)

    ! Another parameter, answered with the null word.
    call fyr_assoc('OTHER', 'READ', funit, blockf, status)
    call check_int('status after the null answer', PARAM__NULL, status)
    call check_int('unit after the null answer', FYR__NOLUN, funit)
    call check_int('reports after the null answer', 1, pendingerrorcount())
    call pendingerrortext(1, text)
    call check_text('the null report', &
        "Null FITS file specified for the 'OTHER' parameter.", text)
    call annulerrors(status)

end program fortran_params
