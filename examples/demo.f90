! demo.f90: a reduction step in Fortran with fyr, for copying from.
!
!   fyr_demo_fortran IN=demo.fit OUT=copy.fit
!
! First makes demo.fit in the current folder, a sample to work on: a
! primary header with keywords of every type and a binary table STARS.
! Then the step itself: opens the file that parameter IN names, reads
! keywords of each type from its header and the table with two of its
! columns, adds a HISTORY record to the header and one to the table's,
! writes the header and the table into the new file that parameter OUT
! names, and closes both. A parameter missing from the command line is
! asked for on the terminal.
!
! Build it against an installed fyr with
!
!   gfortran demo.f90 $(pkg-config --cflags --libs fyr) -o demo
!
! USE FYR gives the constants of FYR_PAR and the interfaces of every fyr
! and object library routine, so gfortran checks each call. Every routine
! takes an inherited STATUS last and does nothing while it is not 0, so a
! run of calls needs one test at the end; FYR_CLOSE always closes. Objects
! (FitsChans, FitsTables) are integer identifiers; those made between
! KEL_BEGIN and KEL_END go at KEL_END.
program demo
    use fyr
    implicit none
    integer :: status, funit, out, blockf, fc, table, nrow, ncol, nelem, i
    integer :: exposure
    integer(kind=8) :: npix
    double precision :: ra
    double precision :: flux(100)
    logical :: good(100), known(100)
    logical :: simple, found
    complex(kind=8) :: gain
    character(len=68) :: object, name
    character(len=200) :: observer

    status = 0
    call kel_begin(status)
    call make_sample(status)

    ! 1. Open the file that parameter IN names, and copy its primary
    !    header into a FitsChan.
    call fyr_assoc('IN', 'READ', funit, blockf, status)
    call kel_fitschan(fc, status)
    call fyr_hd2fc(funit, fc, status)

    ! 2. Keywords of each type; FOUND says whether the header has one.
    call kel_getfitss(fc, 'OBJECT', object, found, status)
    call kel_getfitsd(fc, 'RA_OBJ', ra, found, status)
    call kel_getfitsi(fc, 'EXPOSURE', exposure, found, status)
    call kel_getfitsk(fc, 'NPIX', npix, found, status)
    call kel_getfitsl(fc, 'SIMPLE', simple, found, status)
    call kel_getfitscd(fc, 'GAIN', gain, found, status)
    call kel_getfitss(fc, 'OBSERVER', observer, found, status)
    if (status == 0) then
        write (*, '(3A, F8.3, A, I0, A, I0)') 'OBJECT ', trim(object), ', RA_OBJ ', ra, &
            ', EXPOSURE ', exposure, ', NPIX ', npix
        write (*, '(A, L1, A, 2F6.2, A)') 'SIMPLE ', simple, ', GAIN (', gain, ')'
        write (*, '(2A)') 'OBSERVER (a long string) ', trim(observer)
    end if

    ! 3. The table STARS (version 1) and its columns FLUX and GOOD: a
    !    logical element is true, false or undefined (KNOWN .FALSE.).
    call fyr_bt2ft(funit, 'STARS', 1, 0, table, status)
    call kel_geti(table, 'NRow', nrow, status)
    call kel_geti(table, 'NColumn', ncol, status)
    do i = 1, ncol
        call kel_columnname(table, i, name, status)
        if (status == 0) write (*, '(A, I0, 2A)') 'column ', i, ': ', trim(name)
    end do
    call kel_getcolumnd(table, 'FLUX', size(flux), flux, nelem, status)
    if (status == 0) write (*, '(I0, A, 3F8.2)') nelem, ' fluxes:', flux(1:nelem)
    call kel_getcolumnl(table, 'GOOD', size(good), good, known, nelem, status)
    if (status == 0) write (*, '(A, 3(1X, A))') 'good:', &
        (merge(merge('T', 'F', good(i)), '?', known(i)), i = 1, nelem)

    ! 4. A HISTORY record in the header and one in the table's, then the
    !    copy: the header (cleaned of what is the file's structure) into
    !    the new file that OUT names, and the table after it.
    call kel_setcard(fc, huge(1), status)
    call kel_putfits(fc, 'HISTORY demo.f90: fluxes read and the file copied', .false., status)
    call kel_settablecard(table, 'HISTORY demo.f90: the table copied', status)
    call fyr_clean(fc, status)
    call fyr_creat('OUT', 1, .true., out, status)
    call fyr_fc2hd(fc, .false., out, status)
    call fyr_ft2bt(table, out, 'STARS', 1, .false., status)

    ! 5. Close both files (whatever the status) and release the objects.
    call fyr_close(out, status)
    call fyr_close(funit, status)
    call kel_end(status)
    if (status /= 0) then
        call flusherrors(status)
        stop 1
    end if
    write (*, '(A)') 'The copy is written.'

contains

    ! demo.fit: keywords of every type set in a FitsChan and a table made
    ! column by column, written with fyr.
    subroutine make_sample(status)
        integer, intent(inout) :: status
        integer :: sample, fc, table
        character(len=8) :: names(3)

        call kel_fitschan(fc, status)
        call kel_setfitss(fc, 'OBJECT', 'M31', 'the object', status)
        call kel_setfitsd(fc, 'RA_OBJ', 10.684708d0, 'degrees', status)
        call kel_setfitsi(fc, 'EXPOSURE', 1200, 'seconds', status)
        call kel_setfitsk(fc, 'NPIX', 16777216_8, ' ', status)
        call kel_setfitscd(fc, 'GAIN', (1.5d0, -0.25d0), ' ', status)
        call kel_setfitss(fc, 'OBSERVER', repeat('A. N. Observer and colleagues, ', 4), &
                          'a string longer than a card', status)
        call kel_fitstable(0, table, status)
        call kel_addcolumn(table, 'NAME', KEL__STRINGTYPE, 0, [1], 8, ' ', status)
        call kel_addcolumn(table, 'FLUX', KEL__DOUBLETYPE, 0, [1], 0, 'Jy', status)
        call kel_addcolumn(table, 'GOOD', KEL__LOGICALTYPE, 0, [1], 0, ' ', status)
        names = [character(len=8) :: 'alpha', 'beta', 'gamma']
        call kel_putcolumnc(table, 'NAME', 3, names, status)
        call kel_putcolumnd(table, 'FLUX', 3, [1.5d0, 2.25d0, 0.75d0], status)
        ! gamma's is not known: undefined.
        call kel_putcolumnl(table, 'GOOD', 3, [.true., .false., .false.], &
                            [.true., .true., .false.], status)

        call fyr_new('demo.fit', 1, .true., sample, status)
        call fyr_fc2hd(fc, .false., sample, status)
        call fyr_ft2bt(table, sample, 'STARS', 1, .false., status)
        call fyr_close(sample, status)
    end subroutine make_sample

end program demo
