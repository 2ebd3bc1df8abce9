! The fyr_retr family from Fortran: each routine takes an array of its own
! element type and returns one element of that type, bit for bit. Unsigned
! types have no Fortran kind, so FYR_RETRUB and FYR_RETRUW take INTEGER*1
! and INTEGER*2 storage and the caller widens the bits itself.
!
! Stops with exit code 1 at the first check that fails.
program fortran_retr
    use fyr_checks
    implicit none
    include 'FYR_PAR'
    include 'FYR_INTERFACES'
    integer :: status
    integer(kind=1) :: bytes(3), byte
    integer(kind=2) :: words(2), word, widened2
    integer(kind=4) :: ints(3), int4, widened4
    integer(kind=8) :: longs(2), long
    real(kind=4) :: reals(2), real4
    real(kind=8) :: doubles(2), double

    status = 0
    bytes = [int(5, 1), int(-1, 1), int(-100, 1)]
    words = [int(-1, 2), int(-30000, 2)]
    ints = [10, -20, huge(0)]
    longs = [-1_8, huge(0_8)]
    reals = [1.5, -0.25]
    doubles = [3.25d0, -1.0d300]

    ! The first and the last element, and one in between.
    call fyr_retri(3, 1, ints, int4, status)
    call check_true('FYR_RETRI first', int4 == 10)
    call fyr_retri(3, 2, ints, int4, status)
    call check_true('FYR_RETRI middle', int4 == -20)
    call fyr_retri(3, 3, ints, int4, status)
    call check_true('FYR_RETRI last', int4 == huge(0))

    ! One byte holding all ones: -1 signed, 255 unsigned.
    call fyr_retrb(3, 2, bytes, byte, status)
    call check_true('FYR_RETRB of all ones gives -1', byte == -1)
    byte = 0
    call fyr_retrub(3, 2, bytes, byte, status)
    widened2 = iand(int(byte, 2), 255_2)
    call check_true('FYR_RETRUB of all ones gives 255', widened2 == 255)
    call fyr_retrb(3, 3, bytes, byte, status)
    call check_true('FYR_RETRB of -100', byte == -100)

    ! Sixteen bits of all ones: 65535 unsigned.
    call fyr_retrw(2, 2, words, word, status)
    call check_true('FYR_RETRW of -30000', word == -30000)
    call fyr_retruw(2, 1, words, word, status)
    widened4 = iand(int(word, 4), 65535)
    call check_true('FYR_RETRUW of all ones gives 65535', widened4 == 65535)

    call fyr_retrk(2, 2, longs, long, status)
    call check_true('FYR_RETRK of the largest INTEGER*8', long == huge(0_8))
    call fyr_retrr(2, 2, reals, real4, status)
    call check_true('FYR_RETRR bit for bit', transfer(real4, 0) == transfer(reals(2), 0))
    call fyr_retrd(2, 2, doubles, double, status)
    call check_true('FYR_RETRD bit for bit', transfer(double, 0_8) == transfer(doubles(2), 0_8))
    call check_true('status after the retrievals', status == 0)

    ! An inherited status: the value is left as it was.
    status = FYR__ERROR
    int4 = 77
    call fyr_retri(3, 1, ints, int4, status)
    call check_true('FYR_RETRI keeps the value under a status', int4 == 77)
    call check_true('FYR_RETRI keeps the inherited status', status == FYR__ERROR)
    call check_true('FYR_RETRI under a status reports nothing', pendingerrorcount() == 0)

end program fortran_retr
