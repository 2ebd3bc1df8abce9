! The table routines from a real Fortran program: a binary table written
! with CFITSIO's own Fortran routines is read into a FitsTable with
! FYR_BT2FT (its name blank padded, as Fortran passes it) and written into
! a new file with FYR_FT2BT, whose columns CFITSIO's Fortran readers then
! find as they were. A missing extension gives no table and no error.
! FYR_BTHDU reads the same table by its HDU number, the current one and
! two of its rows; the primary HDU, which is no table, is a report.
!
! Works in the current folder. Stops with exit code 1 at the first check
! that fails, saying what it wanted and got.
program fortran_tables
    use fyr_checks
    implicit none
    include 'FYR_PAR'
    include 'FYR_INTERFACES'
    character(len=16) :: ttype(2), tform(2), tunit(2)
    character(len=20) :: extnam
    character(len=8) :: names(3), back(3)
    character(len=200) :: text
    integer :: funit, out, blockf, status, table, hdu, i
    integer :: values(3), read(3)
    logical :: anyf

    ttype = [character(len=16) :: 'COUNT', 'NAME']
    tform = [character(len=16) :: 'J', '8A']
    tunit = [character(len=16) :: 'ct', ' ']
    values = [-2147483647, 0, 2147483647]
    names = [character(len=8) :: 'alpha', 'b', 'gamma']

    status = 0
    call fyr_new('tables_in', 1, .true., funit, status)
    call ftibin(funit, 3, 2, ttype, tform, tunit, 'FTAB', 0, status)
    call ftpclj(funit, 1, 1, 1, 3, values, status)
    call ftpcls(funit, 2, 1, 1, 3, names, status)
    call fyr_close(funit, status)
    call check_int('writing the table with CFITSIO', 0, status)

    call fyr_open('tables_in', 'READ', funit, blockf, status)
    extnam = 'FTAB'
    call fyr_bt2ft(funit, extnam, 1, 0, table, status)
    call check_int('FYR_BT2FT status', 0, status)
    call check_true('FYR_BT2FT returns a table', table /= 0)
    call ftghdn(funit, hdu)
    call check_int('HDU after FYR_BT2FT', 1, hdu)

    call fyr_bt2ft(funit, 'NOSUCH', 1, 0, i, status)
    call check_int('FYR_BT2FT of a missing extension: status', 0, status)
    call check_int('FYR_BT2FT of a missing extension: table', 0, i)

    call fyr_new('tables_out', 1, .true., out, status)
    call fyr_ft2bt(table, out, 'COPY', 1, .true., status)
    call check_int('FYR_FT2BT status', 0, status)
    call ftghdn(out, hdu)
    call check_int('HDU after FYR_FT2BT with MKCHDU', 2, hdu)
    call ftgcvj(out, 1, 1, 1, 3, 0, read, anyf, status)
    ! CFITSIO's Fortran wrappers read an output text before they fill it.
    back = ' '
    call ftgcvs(out, 2, 1, 1, 3, ' ', back, anyf, status)
    call check_int('reading the copy with CFITSIO', 0, status)
    do i = 1, 3
        call check_int('COUNT read back', values(i), read(i))
        call check_text('NAME read back', names(i), back(i))
    end do
    call fyr_close(out, status)

    ! Rows 2 and 3 of HDU 2, by its number and as the current HDU.
    call fyr_bthdu(funit, 2, 2, 2, i, status)
    call check_int('FYR_BTHDU status', 0, status)
    call check_true('FYR_BTHDU returns a table', i /= 0)
    call ftghdn(funit, hdu)
    call check_int('HDU after FYR_BTHDU', 1, hdu)
    call fyr_new('tables_rows', 1, .true., out, status)
    call fyr_ft2bt(i, out, 'ROWS', 1, .true., status)
    call ftgnrw(out, hdu, status)
    call check_int('rows of the copy of rows 2 and 3', 2, hdu)
    read = 0
    call ftgcvj(out, 1, 1, 1, 2, 0, read, anyf, status)
    call check_int('reading the rows with CFITSIO', 0, status)
    call check_int('COUNT of row 2', values(2), read(1))
    call check_int('COUNT of row 3', values(3), read(2))
    call fyr_close(out, status)
    call ftmahd(funit, 2, hdu, status)
    call fyr_bthdu(funit, 0, 1, -1, i, status)
    call check_int('FYR_BTHDU of the current HDU: status', 0, status)
    call check_true('FYR_BTHDU of the current HDU: table', i /= 0)
    call ftghdn(funit, hdu)
    call check_int('HDU after FYR_BTHDU of the current HDU', 2, hdu)

    call fyr_bthdu(funit, 1, 1, -1, i, status)
    call check_true('FYR_BTHDU of the primary HDU: status', status /= 0)
    call check_int('FYR_BTHDU of the primary HDU: table', 0, i)
    call pendingerrortext(1, text)
    call check_text('FYR_BTHDU of the primary HDU: report', &
                    'FYR_BTHDU: HDU 1 is the primary array, not a binary table.', text)
    call annulerrors(status)

    call fyr_close(funit, status)
    call check_int('closing', 0, status)

end program fortran_tables
