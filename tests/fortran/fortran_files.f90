! The Fortran binding's file routines from a real Fortran program: create,
! close, open READ and UPDATE, CFITSIO's own Fortran routines on the units
! that fyr hands out, the reports of failed calls through the error
! service's Fortran entry points, and the common area FYR_COM.
!
! Works in the current folder; character arguments are passed the way
! Fortran programs pass them, blank padded in longer variables. Stops with
! exit code 1 at the first check that fails, saying what it wanted and got.
program fortran_files
    use fyr_checks
    implicit none
    include 'FYR_PAR'
    include 'FYR_INTERFACES'
    include 'FYR_CMN'
    character(len=FYR__MXPTH) :: path
    character(len=20) :: mode
    character(len=80) :: comment, text
    integer :: funit, blockf, status, value, verdict

    ! Nothing has written a history yet, so the common area holds 0.
    call check_int('FFUNIT at start', 0, ffunit)

    ! Create and close: the unit is FYR__NOLUN again afterwards.
    status = 0
    path = 'proof'
    call fyr_new(path, 1, .true., funit, status)
    call check_int('FYR_NEW status', 0, status)
    call check_true('FYR_NEW returns a unit', funit /= FYR__NOLUN)
    call fyr_close(funit, status)
    call check_int('FYR_CLOSE status', 0, status)
    call check_int('unit after FYR_CLOSE', FYR__NOLUN, funit)

    ! Open READ (any case, blank padded) and read the primary header with
    ! CFITSIO's FTGKYJ on the same unit.
    mode = 'read'
    call fyr_open(path, mode, funit, blockf, status)
    call check_int('FYR_OPEN READ status', 0, status)
    ! CFITSIO's Fortran wrappers read an output text before they fill it.
    value = -1
    comment = ' '
    call ftgkyj(funit, 'BITPIX', value, comment, status)
    call check_int('BITPIX through FTGKYJ', 8, value)
    call ftgkyj(funit, 'NAXIS', value, comment, status)
    call check_int('NAXIS through FTGKYJ', 0, value)
    call check_int('status after FTGKYJ', 0, status)
    call fyr_close(funit, status)
    call check_int('unit after closing READ', FYR__NOLUN, funit)

    ! Open UPDATE, write a keyword with CFITSIO's FTPKYJ, read it back
    ! after reopening the file.
    call fyr_open('proof.fit', 'UPDATE', funit, blockf, status)
    call check_int('FYR_OPEN UPDATE status', 0, status)
    call ftpkyj(funit, 'EXPOSURE', 1200, 'seconds', status)
    call fyr_close(funit, status)
    call check_int('status after writing under UPDATE', 0, status)
    call fyr_open(path, 'READ', funit, blockf, status)
    call check_int('reopening after UPDATE', 0, status)
    call ftgkyj(funit, 'EXPOSURE', value, comment, status)
    call fyr_close(funit, status)
    call check_int('EXPOSURE written under UPDATE', 1200, value)
    call check_int('status after reading it back', 0, status)

    verdict = -1
    call execute_command_line('fitsverify -e -q proof.fit > /dev/null', exitstat=verdict)
    call check_int('fitsverify on proof.fit', 0, verdict)

    ! A failed open: FYR__ERROR, no unit, and the library's report ahead of
    ! CFITSIO's, until FLUSHERRORS shows them and leaves nothing pending.
    call fyr_open('missing', 'READ', funit, blockf, status)
    call check_int('status of a failed open', FYR__ERROR, status)
    call check_int('unit of a failed open', FYR__NOLUN, funit)
    call check_true('a failed open reports the library''s text and CFITSIO''s', &
                    pendingerrorcount() >= 2)
    call pendingerrortext(1, text)
    call check_text('first report of a failed open', &
                    'FTOPEN: Error opening FITS file missing.fit.   Error was:', text)
    write (*, '(A)') 'Reports of the failed open, shown on purpose:'
    call flusherrors(status)
    call check_int('status after FLUSHERRORS', 0, status)
    call check_int('reports after FLUSHERRORS', 0, pendingerrorcount())

    ! An illegal mode: one report quoting the caller's text, discarded
    ! with ANNULERRORS.
    call fyr_open(path, 'Write', funit, blockf, status)
    call check_int('status of an illegal mode', FYR__ERROR, status)
    call check_int('reports of an illegal mode', 1, pendingerrorcount())
    call pendingerrortext(1, text)
    call check_text('the illegal mode report', &
                    'FYR_OPEN: Illegal mode ''Write'' supplied: must be ''READ'' or ''UPDATE''.', &
                    text)
    call annulerrors(status)
    call check_int('status after ANNULERRORS', 0, status)
    call check_int('reports after ANNULERRORS', 0, pendingerrorcount())

    ! FYR_CLOSE keeps an inherited status and still closes the file.
    call fyr_open(path, 'READ', funit, blockf, status)
    status = FYR__ERROR
    call fyr_close(funit, status)
    call check_int('FYR_CLOSE keeps an inherited status', FYR__ERROR, status)
    call check_int('unit after closing with a status', FYR__NOLUN, funit)
    call check_int('reports after closing with a status', 0, pendingerrorcount())

end program fortran_files
