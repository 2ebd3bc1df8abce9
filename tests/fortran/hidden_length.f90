! A routine of the binding's shape: a character argument, then an integer.
! gfortran writes its C prototype (-fc-prototypes-external), and
! hidden_length_check.cpp holds that prototype to the hidden length the
! libraries read.
subroutine hidden_length_probe(text, status)
    implicit none
    character(len=*), intent(in) :: text
    integer, intent(inout) :: status
    if (len(text) > 0) status = 0
end subroutine hidden_length_probe
