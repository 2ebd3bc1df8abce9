// The common area fyr_com, seen from Fortran as COMMON /FYR_COM/ FFUNIT
// (include FYR_CMN). ffunit is the unit that the history echo routine
// writes to; 0 until a history is written.
#include "fyr_routines.h"

extern "C" {
FyrCommon fyr_com_ = {0};
}
