! The fyr module for Fortran callers: USE FYR gives a program unit the
! constants of FYR_PAR and the explicit interfaces of FYR_INTERFACES, so
! that the compiler checks every call. The module includes those two
! units themselves: it and they are one source and cannot differ. Each
! routine's comment in FYR_INTERFACES says what it does; the manual page
! fyr_fortran(3) (man fyr_fortran) lists them all with their arguments.
!
! fyr's build compiles it into fyr.mod when a Fortran compiler is present
! and installs both beside the include units; a program built with another
! compiler (a .mod file belongs to the compiler that wrote it) compiles
! this file first, with the include units' folder on its include path.
module fyr
    implicit none
    include 'FYR_PAR'
    include 'FYR_INTERFACES'
end module fyr
