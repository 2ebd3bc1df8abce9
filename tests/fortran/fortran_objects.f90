! The object library's Fortran routines from a real Fortran program, with
! the interfaces of the module fyr: a FitsChan's keywords of every type
! set and read back (a long string across CONTINUE cards among them) and
! copied out and deleted by templates, a
! wrong-type read reported, a KeyMap's values (scalars, vectors, an
! object) and what it holds, and a table made column by
! column, written with FYR_FT2BT and read back with FYR_BT2FT, its
! columns as arrays of their types.
!
! Works in the current folder. Stops with exit code 1 at the first check
! that fails, saying what it wanted and got.
program fortran_objects
    use fyr
    use fyr_checks
    implicit none
    integer :: status, fc, map, table, back, funit, blockf, nelem, value, ncard
    integer(kind=8) :: wide, wides(2)
    double precision :: real8
    logical :: flag, found
    complex(kind=8) :: pair
    character(len=300) :: text, long
    character(len=80) :: card, cards(2)
    integer :: ndel, chan
    integer :: ids(3), idsback(3)
    double precision :: flux(3), fluxback(3)
    character(len=6) :: names(3), namesback(3)
    character(len=8) :: short(3)
    integer :: i

    status = 0
    call kel_begin(status)

    ! Keywords of every type, set and read back.
    call kel_fitschan(fc, status)
    call kel_setfitsi(fc, 'NAXIS', 2, 'axes', status)
    call kel_setfitsk(fc, 'BIG', 9007199254740993_8, ' ', status)
    call kel_setfitsd(fc, 'RA_OBJ', 288.8d0, 'degrees', status)
    call kel_setfitsl(fc, 'SIMPLE', .true., ' ', status)
    call kel_setfitscd(fc, 'GAIN', (1.5d0, -2d0), ' ', status)
    call kel_setfitss(fc, 'OBJECT', 'M31', 'the object', status)
    long = repeat('a long text ', 20)
    call kel_setfitss(fc, 'LONGSTR', long, ' ', status)
    call check_int('set status', 0, status)
    call kel_clear(fc, 'Card', status)
    call kel_findfits(fc, 'RA_OBJ', card, .false., found, status)
    call check_true('RA_OBJ card found', found)
    call check_text('RA_OBJ card', 'RA_OBJ  =                288.8 / degrees', card)

    call kel_getfitsi(fc, 'NAXIS', value, found, status)
    call check_true('NAXIS found', found)
    call check_int('NAXIS', 2, value)
    call kel_getfitsk(fc, 'BIG', wide, found, status)
    call check_true('BIG', found .and. wide == 9007199254740993_8)
    call kel_getfitsd(fc, 'RA_OBJ', real8, found, status)
    call check_true('RA_OBJ', found .and. real8 == 288.8d0)
    call kel_getfitsl(fc, 'SIMPLE', flag, found, status)
    call check_true('SIMPLE', found .and. flag)
    call kel_getfitscd(fc, 'GAIN', pair, found, status)
    call check_true('GAIN', found .and. pair == (1.5d0, -2d0))
    call kel_getfitss(fc, 'OBJECT', text, found, status)
    call check_text('OBJECT', 'M31', text)
    call kel_getfitss(fc, 'LONGSTR', text, found, status)
    call check_text('LONGSTR', trim(long), text)
    call kel_getfitsi(fc, 'ABSENT', value, found, status)
    call check_true('ABSENT not found', .not. found)
    call check_int('status after the reads', 0, status)

    ! The cards copied out, then some deleted by templates, then all.
    call kel_ncard(fc, ncard, status)
    call kel_clear(fc, 'Card', status)
    call kel_getcards(fc, 2, cards, nelem, status)
    call check_int('cards copied', 2, nelem)
    call check_text('card 1', 'NAXIS   =                    2 / axes', cards(1))
    call check_text('card 2', 'BIG     =     9007199254740993', cards(2))
    call kel_getcards(fc, 2, short, nelem, status)
    call check_true('cards cut', nelem == 2 .and. short(1) == 'RA_OBJ  ')
    call kel_clear(fc, 'Card', status)
    call kel_purgefits(fc, [character(len=8) :: 'BIG', 'GAIN', 'NAXIS%d'], 3, ndel, status)
    call check_int('cards purged', 2, ndel)
    call kel_ncard(fc, value, status)
    call check_int('cards left', ncard - 2, value)
    call kel_getcards(fc, 2, cards, nelem, status)
    call check_int('no cards past the end', 0, nelem)
    call kel_fitschan(chan, status)
    call kel_putfits(chan, 'OBJECT  = ''M31''', .false., status)
    call kel_emptyfits(chan, status)
    call kel_ncard(chan, value, status)
    call check_int('emptied', 0, value)
    call check_int('card status', 0, status)

    ! A text read as a number: a report and KEL__ERROR.
    call kel_getfitsd(fc, 'OBJECT', real8, found, status)
    call check_int('wrong type', KEL__ERROR, status)
    call check_int('one report', 1, pendingerrorcount())
    call pendingerrortext(1, text)
    call check_text('report', 'kelGetFitsD: the keyword OBJECT has the text value ''M31'', ' // &
                    'not a number.', text)
    call annulerrors(status)

    ! A KeyMap's values.
    call kel_keymap(map, status)
    call kel_mapput0i(map, 'count', 7, ' ', status)
    call kel_mapput0k(map, 'big', -9007199254740993_8, ' ', status)
    call kel_mapput0d(map, 'scale', 0.5d0, ' ', status)
    call kel_mapput0l(map, 'flag', .true., ' ', status)
    call kel_mapput0c(map, 'name', 'Andromeda', ' ', status)
    call kel_mapget0i(map, 'count', value, found, status)
    call check_int('count', 7, value)
    call kel_mapget0k(map, 'big', wide, found, status)
    call check_true('big', wide == -9007199254740993_8)
    call kel_mapget0d(map, 'scale', real8, found, status)
    call check_true('scale', real8 == 0.5d0)
    call kel_mapget0l(map, 'flag', flag, found, status)
    call check_true('flag', flag)
    call kel_mapget0c(map, 'name', text, found, status)
    call check_text('name', 'Andromeda', text)
    call kel_maphaskey(map, 'none', found, status)
    call check_true('no key', .not. found)

    ! Vectors, an object, and what the KeyMap holds.
    call kel_mapput1i(map, 'ids', 3, [4, -5, 6], ' ', status)
    call kel_mapput1k(map, 'wide', 2, [-9007199254740993_8, 1_8], ' ', status)
    call kel_mapput1d(map, 'scales', 2, [0.25d0, -1d300], ' ', status)
    call kel_mapput1c(map, 'names', 2, [character(len=6) :: 'M31', 'NGC224'], ' ', status)
    call kel_mapput0a(map, 'chan', fc, ' ', status)
    call check_int('vectors put', 0, status)
    call kel_mapget1i(map, 'ids', 3, nelem, idsback, found, status)
    call check_true('ids', found .and. nelem == 3 .and. all(idsback == [4, -5, 6]))
    call kel_mapget1k(map, 'wide', 2, nelem, wides, found, status)
    call check_true('wide', found .and. nelem == 2 .and. wides(1) == -9007199254740993_8)
    call kel_mapget1d(map, 'scales', 3, nelem, fluxback, found, status)
    call check_true('scales', found .and. nelem == 2 .and. fluxback(2) == -1d300)
    call kel_mapget1i(map, 'absent', 3, nelem, idsback, found, status)
    call check_true('absent vector', .not. found .and. nelem == 2)
    call kel_mapget0c(map, 'names', text, found, status)
    call check_int('a vector read as a scalar', KEL__ERROR, status)
    call annulerrors(status)
    call kel_mapget0a(map, 'chan', value, found, status)
    call check_true('object', found .and. value /= 0 .and. value /= fc)
    call kel_annul(value, status)
    call kel_mapsize(map, value, status)
    call check_int('entries', 10, value)
    call kel_mapkey(map, 9, text, status)
    call check_text('key 9', 'names', text)
    call kel_maplength(map, 'names', value, status)
    call check_int('names length', 2, value)
    call kel_maptype(map, 'names', value, status)
    call check_int('names type', KEL__STRINGTYPE, value)
    call kel_maptype(map, 'chan', value, status)
    call check_int('chan type', KEL__OBJECTTYPE, value)
    call kel_maptype(map, 'absent', value, status)
    call check_int('absent type', KEL__BADTYPE, value)
    call check_int('KeyMap status', 0, status)

    ! A table made column by column, written and read back.
    ids = [1, 2, 3]
    flux = [1.5d0, -2.25d0, 1d300]
    names = [character(len=6) :: 'alpha', 'beta', 'gamma']
    call kel_fitstable(0, table, status)
    call kel_addcolumn(table, 'ID', KEL__INTTYPE, 0, [1], 0, ' ', status)
    call kel_addcolumn(table, 'FLUX', KEL__DOUBLETYPE, 0, [1], 0, 'Jy', status)
    call kel_addcolumn(table, 'NAME', KEL__STRINGTYPE, 0, [1], 6, ' ', status)
    call kel_putcolumni(table, 'ID', 3, ids, status)
    call kel_putcolumnd(table, 'FLUX', 3, flux, status)
    call kel_putcolumnc(table, 'NAME', 3, names, status)
    call kel_geti(table, 'NRow', value, status)
    call check_int('NRow', 3, value)
    call check_int('table status', 0, status)

    call fyr_new('objects', 1, .true., funit, status)
    call fyr_ft2bt(table, funit, 'STARS', 1, .false., status)
    call fyr_close(funit, status)
    call fyr_open('objects', 'READ', funit, blockf, status)
    call fyr_bt2ft(funit, 'STARS', 1, 0, back, status)
    call fyr_close(funit, status)
    call check_int('written and read', 0, status)
    call kel_columnname(back, 2, text, status)
    call check_text('column 2', 'FLUX', text)
    call kel_columnunit(back, 'FLUX', text, status)
    call check_text('unit', 'Jy', text)
    call kel_getcolumni(back, 'ID', 3, idsback, nelem, status)
    call check_true('ID', nelem == 3 .and. all(idsback == ids))
    call kel_getcolumnd(back, 'FLUX', 3, fluxback, nelem, status)
    call check_true('FLUX', nelem == 3 .and. all(fluxback == flux))
    call kel_getcolumnc(back, 'NAME', 3, short, nelem, status)
    call check_true('NAME', nelem == 3 .and. short(3) == 'gamma')
    call kel_getcolumnc(back, 'NAME', 3, namesback, nelem, status)
    do i = 1, 3
        call check_text('NAME element', names(i), namesback(i))
    end do
    call check_int('columns read', 0, status)

    ! The wrong type, or too little room, is a report.
    call kel_getcolumni(back, 'FLUX', 3, idsback, nelem, status)
    call check_int('wrong column type', KEL__ERROR, status)
    call annulerrors(status)
    call kel_getcolumnd(back, 'FLUX', 2, fluxback, nelem, status)
    call check_int('too little room', KEL__ERROR, status)
    call annulerrors(status)

    ! The table's header in a FitsChan of its own.
    call kel_gettableheader(back, fc, status)
    call kel_ncard(fc, ncard, status)
    call check_true('header cards', ncard > 10)
    call kel_getfitss(fc, 'TTYPE3', text, found, status)
    call check_text('TTYPE3', 'NAME', text)
    call kel_end(status)
    call check_int('end', 0, status)
    write (*, '(A)') 'The object library from Fortran: every check passed.'
end program fortran_objects
