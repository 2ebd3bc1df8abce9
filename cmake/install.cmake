# Installation: libraries, headers, Fortran include units, pkg-config file
# and the CMake package fyr with the imported target fyr::fyr.
