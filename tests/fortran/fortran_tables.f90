! The table routines from a real Fortran program: a binary table written
! with CFITSIO's own Fortran routines is read into a FitsTable with
! FYR_BT2FT (its name blank padded, as Fortran passes it) and written into
! a new file with FYR_FT2BT, whose columns CFITSIO's Fortran readers then
! find as they were. A missing extension gives no table and no error.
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
    call fyr_close(funit, status)
    call check_int('closing', 0, status)

end program fortran_tables
