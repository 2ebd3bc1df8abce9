! demo.f90: the fyr Fortran binding in a few steps, for copying from.
!
!   fyr_demo_fortran [FOLDER]
!
! Makes demo.fit in FOLDER (the current folder by default), then opens it
! read-only and for update, and finally shows what a failed open reports.
! Build it against an installed fyr with
!
!   gfortran demo.f90 $(pkg-config --cflags --libs fyr) -o demo
!
! Every FYR_ routine takes an inherited STATUS last: it does nothing while
! STATUS is not 0, so a run of calls needs one test at the end. FYR_CLOSE
! is the exception: it always closes, so it can clean up after a failure.
! The units that fyr hands out are CFITSIO units: CFITSIO's own Fortran
! routines (FTGKYJ, FTPKYJ, ...) work on them directly. They keep a status
! of their own (FSTAT here), and they need an open unit: call them only
! while STATUS is 0. FYR_FIOER turns a CFITSIO failure into reports.
program demo
    use, intrinsic :: iso_fortran_env, only: output_unit
    implicit none
    include 'FYR_PAR'              ! FYR__NOLUN, FYR__MXPTH, FYR__FITSOK, ...
    include 'FYR_INTERFACES'       ! every fyr routine's arguments checked
    character(len=FYR__MXPTH) :: folder, path
    character(len=80) :: comment
    integer :: funit               ! FYR__NOLUN when no file is open
    integer :: blockf, naxis
    integer :: status              ! fyr's status: 0 means all is well
    integer :: fstat               ! CFITSIO's status

    folder = '.'
    if (command_argument_count() > 0) call get_command_argument(1, folder)
    ! A name without an extension gets '.fit': this is FOLDER/demo.fit.
    path = trim(folder) // '/demo'
    status = 0
    fstat = FYR__FITSOK

    ! 1. Create the file (replacing an old one): it starts with an empty
    !    primary HDU. Write data or extensions with CFITSIO, then close.
    call fyr_new(path, 1, .true., funit, status)
    if (status == 0) call ftpkys(funit, 'OBJECT', 'M31', 'written by demo.f90', fstat)
    call fyr_close(funit, status)

    ! 2. Open it read-only and read a keyword with CFITSIO.
    call fyr_open(path, 'READ', funit, blockf, status)
    ! CFITSIO's Fortran wrappers read an output text before they fill it.
    comment = ' '
    if (status == 0) call ftgkyj(funit, 'NAXIS', naxis, comment, fstat)
    call fyr_close(funit, status)

    ! 3. Open it for update, add a keyword, and list the header.
    call fyr_open(path, 'UPDATE', funit, blockf, status)
    if (status == 0) call ftukyj(funit, 'EXPOSURE', 1200, 'seconds', fstat)
    call fyr_showheader(funit, .false., status)
    call fyr_close(funit, status)

    if (fstat /= FYR__FITSOK) then
        call fyr_fioer(fstat, ' ', ' ', 'CFITSIO failed on demo.fit.', status)
    end if
    if (status /= 0) then
        ! Show the user why, then give up.
        call flusherrors(status)
        stop 1
    end if
    print '(3A, I0)', 'Wrote and read ', trim(path), '.fit: NAXIS = ', naxis

    ! 4. A file that does not exist: FYR_OPEN returns FYR__NOLUN, a
    !    non-zero STATUS and reports that say why. FLUSHERRORS shows them
    !    to the user (on standard error) and sets STATUS back to 0;
    !    ANNULERRORS would discard them instead.
    path = trim(folder) // '/no-such-file'
    call fyr_open(path, 'READ', funit, blockf, status)
    if (status /= 0) then
        print '(3A)', 'Opening ', trim(path), ' failed as it should; its reports follow:'
        flush (output_unit)
        call flusherrors(status)
    end if
end program demo
