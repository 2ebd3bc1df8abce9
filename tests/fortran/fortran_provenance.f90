! History and provenance from a real Fortran program: a dataset's history
! and a provenance made through the services' C functions (BIND(C) under
! their link names), then FYR_WHISR, FYR_WPROV and FYR_PCADC on a new
! file, FYR_HECHO and FYR_HDATE called directly, and the cards read back
! with CFITSIO's own Fortran routines. Stops with exit code 1 at the first
! check that fails.
program fortran_provenance
    use, intrinsic :: iso_c_binding, only: c_int, c_char, c_null_char
    use fyr_checks
    implicit none
    include 'FYR_PAR'
    include 'FYR_INTERFACES'
    include 'FYR_CMN'
    interface
        integer(c_int) function history_open(reference, created, mode, status) &
            bind(c, name='fyrenv_historyOpen')
            import :: c_int, c_char
            character(kind=c_char), intent(in) :: reference(*), created(*), mode(*)
            integer(c_int), intent(inout) :: status
        end function history_open
        integer(c_int) function history_add_record(dataset, date, application, user, &
                                                   host, width, reference, status) &
            bind(c, name='fyrenv_historyAddRecord')
            import :: c_int, c_char
            integer(c_int), value :: dataset, width
            character(kind=c_char), intent(in) :: date(*), application(*), user(*), &
                                                  host(*), reference(*)
            integer(c_int), intent(inout) :: status
        end function history_add_record
        subroutine history_add_text(dataset, record, line, status) &
            bind(c, name='fyrenv_historyAddText')
            import :: c_int, c_char
            integer(c_int), value :: dataset, record
            character(kind=c_char), intent(in) :: line(*)
            integer(c_int), intent(inout) :: status
        end subroutine history_add_text
        integer(c_int) function vox_new_prov(path, date, creator, status) &
            bind(c, name='fyrenv_voxNewProv')
            import :: c_int, c_char
            character(kind=c_char), intent(in) :: path(*), date(*), creator(*)
            integer(c_int), intent(inout) :: status
        end function vox_new_prov
        integer(c_int) function vox_add_ancestor(prov, path, date, creator, status) &
            bind(c, name='fyrenv_voxAddAncestor')
            import :: c_int, c_char
            integer(c_int), value :: prov
            character(kind=c_char), intent(in) :: path(*), date(*), creator(*)
            integer(c_int), intent(inout) :: status
        end function vox_add_ancestor
        subroutine vox_set_parents(prov, index, count, parents, status) &
            bind(c, name='fyrenv_voxSetParents')
            import :: c_int
            integer(c_int), value :: prov, index, count
            integer(c_int), intent(in) :: parents(*)
            integer(c_int), intent(inout) :: status
        end subroutine vox_set_parents
        subroutine vox_set_more(prov, index, more, status) bind(c, name='fyrenv_voxSetMore')
            import :: c_int
            integer(c_int), value :: prov, index, more
            integer(c_int), intent(inout) :: status
        end subroutine vox_set_more
        integer(c_int) function kel_key_map(options, status) bind(c, name='fyrenv_kelKeyMap')
            import :: c_int, c_char
            character(kind=c_char), intent(in) :: options(*)
            integer(c_int), intent(inout) :: status
        end function kel_key_map
        subroutine kel_map_put0c(map, key, value, comment, status) &
            bind(c, name='fyrenv_kelMapPut0C')
            import :: c_int, c_char
            integer(c_int), value :: map
            character(kind=c_char), intent(in) :: key(*), value(*), comment(*)
            integer(c_int), intent(inout) :: status
        end subroutine kel_map_put0c
    end interface
    character(len=*), parameter :: nul = c_null_char
    character(len=24) :: date
    character(len=20) :: lines(2)
    character(len=80) :: comment, text
    integer :: funit, status, dataset, record, prov, more, value, nkeys, nmore, verdict
    integer :: parents(2)

    status = 0
    dataset = history_open('m31'//nul, '2009-JAN-05 13:22:41.000'//nul, 'NORMAL'//nul, status)
    record = history_add_record(dataset, '2010-FEB-28 01:02:03.456'//nul, 'KAPPA:ADD'//nul, &
                                'ann'//nul, 'node7'//nul, 72, 'm31'//nul, status)
    call history_add_text(dataset, record, 'IN1=a.sdf'//nul, status)
    call history_add_text(dataset, record, 'IN2=b.sdf'//nul, status)
    prov = vox_new_prov('/data/red/m31.sdf'//nul, '2010-FEB-28 01:02:03.456'//nul, &
                        'KAPPA'//nul, status)
    parents(1) = vox_add_ancestor(prov, '/raw/night1/scan_0001'//nul, nul, 'ACSIS'//nul, status)
    parents(2) = vox_add_ancestor(prov, '/raw/night1/scan_0002'//nul, nul, 'ACSIS'//nul, status)
    call vox_set_parents(prov, 0, 2, parents, status)
    more = kel_key_map(' '//nul, status)
    call kel_map_put0c(more, 'OBSIDSS'//nul, 'acsis_1'//nul, ' '//nul, status)
    call vox_set_more(prov, parents(1), more, status)
    call check_int('making the history and the provenance', 0, status)

    call fyr_new('prov', 1, .true., funit, status)
    call ftpkys(funit, 'PRODUCT', 'reduced', 'Product type', status)
    call fyr_whisr(dataset, funit, status)
    call check_int('FYR_WHISR status', 0, status)
    call check_int('FFUNIT after FYR_WHISR', funit, ffunit)
    call fyr_wprov(prov, funit, status)
    call check_int('FYR_WPROV status', 0, status)
    write (*, '(A)') 'The note about the second root ancestor, shown on purpose:'
    call fyr_pcadc(prov, funit, status)
    call check_int('FYR_PCADC status', 0, status)

    ! HISTORY header, record (4 + 4 + 2 lines + 1), PRV block (1 + 3 * 5 +
    ! one PRVM), CADC block (3 + 2 + 1 + 1 + 1 + 1).
    call ftghsp(funit, nkeys, nmore, status)
    call check_int('cards written', 7 + 4 + 4 + 2 + 1 + 1 + 15 + 1 + 9, nkeys)
    ! CFITSIO's Fortran wrappers read an output text before they fill it.
    text = ' '
    comment = ' '
    call ftgkys(funit, 'PRVP1', text, comment, status)
    call check_text('PRVP1', '/raw/night1/scan_0001', text)
    call check_text('its comment', 'Path of the 1st parent', comment)
    call ftgkys(funit, 'PRVM1', text, comment, status)
    call check_text('PRVM1', 'OBSIDSS=acsis_1', text)
    call ftgkyj(funit, 'PRVCNT', value, comment, status)
    call check_int('PRVCNT', 2, value)
    call ftgkys(funit, 'PRV2', text, comment, status)
    call check_text('PRV2', 'scan_0002', text)
    call ftgkyj(funit, 'OBSCNT', value, comment, status)
    call check_int('OBSCNT lowered to the root ancestors with OBSIDSS', 1, value)
    call ftgkys(funit, 'OBS1', text, comment, status)
    call check_text('OBS1', 'acsis_1', text)
    call ftgkys(funit, 'FILEID', text, comment, status)
    call check_text('FILEID', 'prov.fit', text)
    call check_int('reading the cards back', 0, status)

    ! The callback on its own: two lines, two HISTORY cards; none at all
    ! for no lines.
    lines(1) = 'first line'
    lines(2) = 'second line'
    call fyr_hecho(2, lines, status)
    call fyr_hecho(0, lines, status)
    call ftghsp(funit, value, nmore, status)
    call check_int('cards written by FYR_HECHO', nkeys + 2, value)

    date = '2009-JAN-05 13:22:41.000'
    call fyr_hdate(date, status)
    call check_text('FYR_HDATE', '2009 Jan 05 13:22:41.000', date)

    call fyr_close(funit, status)
    call check_int('FYR_CLOSE status', 0, status)
    verdict = -1
    call execute_command_line('fitsverify -e -q prov.fit > /dev/null', exitstat=verdict)
    call check_int('fitsverify on prov.fit', 0, verdict)
    write (*, '(A)') 'fortran_provenance: all checks passed'

end program fortran_provenance
