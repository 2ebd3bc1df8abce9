! The column types beyond the first seven and a table's header edits from
! a real Fortran program, with the interfaces of the module fyr: a table
! of signed and unsigned 64-bit integers, logicals (one undefined), bits
! and complex numbers is made, its ordinary cards added, changed and
! deleted (the table's own cards refused), written with FYR_FT2BT into
! column_types.fits and read back with FYR_BTHDU, whole and by rows, every
! element compared; column_types.py then reads the file with astropy. The
! same routines then read astropy_types.fits, which table_types.py made.
!
! Works in the current folder. Stops with exit code 1 at the first check
! that fails, saying what it wanted and got.
program fortran_column_types
    use fyr
    use fyr_checks
    implicit none
    integer, parameter :: nrow = 3
    integer :: status, table, back, part, funit, blockf, nelem, value, ndel, fc
    integer(kind=8) :: big(nrow), bigback(nrow), ubig(nrow), ubigback(nrow)
    logical :: flags(nrow), defined(nrow), flagsback(nrow), definedback(nrow)
    integer(kind=1) :: flagbytes(nrow), bits(2 * nrow), bitsback(2 * nrow)
    complex :: pairs(2 * nrow), pairsback(2 * nrow)
    complex(kind=8) :: dpairs(nrow), dpairsback(nrow)
    character(len=80) :: text
    logical :: found
    integer(kind=8) :: wide(8)
    logical :: many(8), known(8)
    integer(kind=1) :: flagbits(4000)

    status = 0
    call kel_begin(status)

    ! The elements, with the extremes of each type (ibset(0_8, 63), the
    ! most negative value, being -2**63 or, unsigned, 2**63).
    big = [ibset(0_8, 63), 0_8, 9007199254740993_8]
    ! Unsigned: 0, 2**63 and 2**64 - 1, as their bits.
    ubig = [0_8, ibset(0_8, 63), -1_8]
    flags = [.true., .false., .false.]
    defined = [.true., .true., .false.]
    ! 12 bits a row, two bytes: the padding bits of the second are zero.
    bits = byte_of([128, 16, 85, 160, 255, 240])
    pairs = [(1.5, -2.0), (0.0, 0.0), (-1e30, 1e-30), (3.0, 4.0), (-0.5, 0.25), (7.0, -7.0)]
    dpairs = [(1d300, -1d-300), (0d0, -0d0), (-2.5d0, 9007199254740993d0)]

    call kel_fitstable(0, table, status)
    call kel_addcolumn(table, 'BIG', KEL__KINTTYPE, 0, [1], 0, ' ', status)
    call kel_addcolumn(table, 'UBIG', KEL__UKINTTYPE, 0, [1], 0, 'count', status)
    call kel_addcolumn(table, 'FLAG', KEL__LOGICALTYPE, 0, [1], 0, ' ', status)
    call kel_addcolumn(table, 'BITS', KEL__BITTYPE, 1, [12], 0, ' ', status)
    call kel_addcolumn(table, 'CPLX', KEL__COMPLEXTYPE, 1, [2], 0, 'V', status)
    call kel_addcolumn(table, 'DCPLX', KEL__DCOMPLEXTYPE, 0, [1], 0, ' ', status)
    call check_int('columns added', 0, status)
    call kel_putcolumnk(table, 'BIG', nrow, big, status)
    call kel_putcolumnuk(table, 'UBIG', nrow, ubig, status)
    call kel_putcolumnl(table, 'FLAG', nrow, flags, defined, status)
    call kel_putcolumnx(table, 'BITS', 2 * nrow, bits, status)
    call kel_putcolumncr(table, 'CPLX', 2 * nrow, pairs, status)
    call kel_putcolumncd(table, 'DCPLX', nrow, dpairs, status)
    call check_int('columns put', 0, status)
    call kel_geti(table, 'NRow', value, status)
    call check_int('NRow', nrow, value)
    call kel_geti(table, 'ColumnType(UBIG)', value, status)
    call check_int('ColumnType(UBIG)', KEL__UKINTTYPE, value)
    call kel_geti(table, 'ColumnLength(BITS)', value, status)
    call check_int('ColumnLength(BITS) counts bits', 12, value)

    ! The logical column's own bytes, an undefined element 0.
    call kel_getcolumnlb(table, 'FLAG', nrow, flagbytes, nelem, status)
    call check_true('FLAG bytes', nelem == nrow .and. all(flagbytes == &
                    int([ichar('T'), ichar('F'), 0], kind=1)))

    ! Each getter moves only its own type, into room enough for it.
    call expect_report('UBIG as signed', 'KEL_GETCOLUMNK: the column "UBIG" is of type 11, ' // &
                       'not of type 10 that this routine moves.')
    call expect_report('bits in too little room', 'KEL_GETCOLUMNX: the column "BITS" has 6 ' // &
                       'elements, more than the room for 5.')
    call expect_report('logicals put as bytes of a bit column', 'KEL_PUTCOLUMNLB: the column ' // &
                       '"BITS" is of type 13, not of type 12 that this routine moves.')

    ! The header's ordinary cards: added, changed, deleted, and the
    ! table's own refused with the table left as it was.
    call kel_settablecard(table, 'HISTORY Made by fortran_column_types.', status)
    call kel_settablecard(table, 'OBSERVER= ''Hubble''', status)
    call kel_settablecard(table, 'OBSERVER= ''Humason'' / changed in place', status)
    call kel_settablecard(table, 'TDISP1  = ''I20''', status)
    call kel_settablecard(table, 'TDISP5  = ''F8.3''', status)
    call kel_deltablecard(table, 'TDISP%d', ndel, status)
    call check_int('TDISPn deleted', 2, ndel)
    call kel_deltablecard(table, 'ABSENT', ndel, status)
    call check_int('nothing deleted', 0, ndel)
    call check_int('header edits', 0, status)
    call expect_report('NAXIS2 set', 'kelSetTableCard: NAXIS2 is a card the table makes from ' // &
                       'its columns and rows; it is not edited as a card.')
    call expect_report('TFORMn deleted', 'kelDelTableCard: TFORM1 is a card the table makes ' // &
                       'from its columns and rows; it is not edited as a card.')

    ! The whole header replaced from a FitsChan that says one more thing.
    call kel_gettableheader(table, fc, status)
    call kel_setfitss(fc, 'ORIGIN', 'fyr', ' ', status)
    call kel_settableheader(table, fc, status)
    call kel_annul(fc, status)
    call kel_gettableheader(table, fc, status)
    call kel_getfitss(fc, 'OBSERVER', text, found, status)
    call check_text('OBSERVER', 'Humason', text)
    call kel_getfitss(fc, 'ORIGIN', text, found, status)
    call check_text('ORIGIN', 'fyr', text)
    call kel_getfitss(fc, 'TDISP1', text, found, status)
    call check_true('TDISP1 gone', .not. found)
    call kel_annul(fc, status)
    call check_int('header replaced', 0, status)

    call fyr_new('column_types', 1, .true., funit, status)
    call fyr_ft2bt(table, funit, 'TYPES', 1, .false., status)
    call fyr_close(funit, status)
    call check_int('written', 0, status)

    ! Read back by HDU number, whole, every element as it was put.
    call fyr_open('column_types', 'READ', funit, blockf, status)
    call fyr_bthdu(funit, 2, 1, -1, back, status)
    call check_int('read back', 0, status)
    call kel_getcolumnk(back, 'BIG', nrow, bigback, nelem, status)
    call check_true('BIG', nelem == nrow .and. all(bigback == big))
    call kel_getcolumnuk(back, 'UBIG', nrow, ubigback, nelem, status)
    call check_true('UBIG', nelem == nrow .and. all(ubigback == ubig))
    call kel_columnunit(back, 'UBIG', text, status)
    call check_text('UBIG unit', 'count', text)
    call kel_getcolumnl(back, 'FLAG', nrow, flagsback, definedback, nelem, status)
    call check_true('FLAG', nelem == nrow .and. all(flagsback .eqv. flags) .and. &
                    all(definedback .eqv. defined))
    call kel_getcolumnx(back, 'BITS', 2 * nrow, bitsback, nelem, status)
    call check_true('BITS', nelem == 2 * nrow .and. all(bitsback == bits))
    call kel_getcolumncr(back, 'CPLX', 2 * nrow, pairsback, nelem, status)
    call check_true('CPLX', nelem == 2 * nrow .and. all(pairsback == pairs))
    call kel_getcolumncd(back, 'DCPLX', nrow, dpairsback, nelem, status)
    call check_true('DCPLX', nelem == nrow .and. all(dpairsback == dpairs))
    call kel_gettableheader(back, fc, status)
    call kel_getfitss(fc, 'OBSERVER', text, found, status)
    call check_text('OBSERVER in the file', 'Humason', text)
    call check_int('columns read back', 0, status)

    ! Rows 2 and 3 alone.
    call fyr_bthdu(funit, 2, 2, 2, part, status)
    call check_int('rows 2-3 read', 0, status)
    call kel_geti(part, 'NRow', value, status)
    call check_int('rows read', 2, value)
    call kel_getcolumnuk(part, 'UBIG', nrow, ubigback, nelem, status)
    call check_true('UBIG rows 2-3', nelem == 2 .and. all(ubigback(1:2) == ubig(2:3)))
    call kel_getcolumnl(part, 'FLAG', nrow, flagsback, definedback, nelem, status)
    call check_true('FLAG rows 2-3', nelem == 2 .and. .not. definedback(2) .and. definedback(1))
    call kel_getcolumnx(part, 'BITS', 2 * nrow, bitsback, nelem, status)
    call check_true('BITS rows 2-3', nelem == 4 .and. all(bitsback(1:4) == bits(3:6)))
    call fyr_close(funit, status)
    call check_int('rows read back', 0, status)

    ! A table astropy wrote from numpy int64, uint64 and bool arrays
    ! (table_types.py), and an event list's 32-bit flags.
    call fyr_open('astropy_types.fits', 'READ', funit, blockf, status)
    call fyr_bthdu(funit, 2, 1, -1, part, status)
    call check_int('astropy table read', 0, status)
    call kel_getcolumnk(part, 'ID', size(wide), wide, nelem, status)
    call check_true('ID from astropy', nelem == 7 .and. all(wide(1:5) == &
                    [ibset(0_8, 63), huge(1_8), 0_8, -1_8, 9007199254740993_8]))
    call kel_getcolumnuk(part, 'COUNT', size(wide), wide, nelem, status)
    call check_true('COUNT from astropy', nelem == 7 .and. all(wide(1:5) == &
                    [0_8, -1_8, ibset(0_8, 63), 1_8, huge(1_8)]))
    call kel_getcolumnl(part, 'GOOD', size(many), many, known, nelem, status)
    call check_true('GOOD from astropy', nelem == 7 .and. all(known(1:7)) .and. &
                    all(many(1:7) .eqv. [.true., .false., .true., .true., .false., .true., .false.]))
    call fyr_bthdu(funit, 3, 1, -1, part, status)
    call kel_getcolumnx(part, 'STATUS', size(flagbits), flagbits, nelem, status)
    call check_int('STATUS bytes from astropy', 4000, nelem)
    call fyr_close(funit, status)
    call check_int('astropy tables read', 0, status)

    call kel_end(status)
    call check_int('end', 0, status)
    write (*, '(A)') 'The column types and header edits from Fortran: every check passed.'

contains

    ! The byte of bits `pattern` (0 to 255) as an INTEGER(KIND=1).
    elemental integer(kind=1) function byte_of(pattern)
        integer, intent(in) :: pattern
        byte_of = int(merge(pattern - 256, pattern, pattern > 127), kind=1)
    end function byte_of

    ! The named failure, made here, must give KEL__ERROR and the one report
    ! `want`; the status is then annulled.
    subroutine expect_report(what, want)
        character(len=*), intent(in) :: what, want
        character(len=200) :: got
        integer(kind=8) :: wide(nrow)
        integer(kind=1) :: bytes(2 * nrow)
        select case (what)
        case ('UBIG as signed')
            call kel_getcolumnk(table, 'UBIG', nrow, wide, nelem, status)
        case ('bits in too little room')
            call kel_getcolumnx(table, 'BITS', 2 * nrow - 1, bytes, nelem, status)
        case ('logicals put as bytes of a bit column')
            call kel_putcolumnlb(table, 'BITS', 2, bytes, status)
        case ('NAXIS2 set')
            call kel_settablecard(table, 'NAXIS2  = 5', status)
        case ('TFORMn deleted')
            call kel_deltablecard(table, 'TFORM%d', ndel, status)
            call check_int('nothing deleted on failure', 0, ndel)
        end select
        call check_int(what // ': status', KEL__ERROR, status)
        call check_int(what // ': reports', 1, pendingerrorcount())
        call pendingerrortext(1, got)
        call check_text(what // ': report', want, got)
        call annulerrors(status)
    end subroutine expect_report

end program fortran_column_types
