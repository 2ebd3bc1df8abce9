// The Fortran binding: every routine of the library as its exported entry
// point. Each listed argument is passed by reference; each character
// argument adds a hidden length after all listed arguments, in order.
// Routines call each other through these entry points.
#ifndef FYR_ROUTINES_H
#define FYR_ROUTINES_H

#include "internal/text.h"

#include <cstdint>
#include <string_view>

extern "C" {

// The two hidden lengths follow status in the order of the texts, path before mode; swapping them
// would still compile, as both have the same type, but each text would be read with the other's
// length.
void fyr_open_(const char *path, const char *mode, int *funit, int *blockf, int *status,
               fyr::FortranLength pathLength, fyr::FortranLength modeLength);
void fyr_new_(const char *path, const int *blockf, const int *ovrwrt, int *funit, int *status,
              fyr::FortranLength pathLength);
void fyr_close_(int *funit, int *status);
// fyrAssoc calls this under the global lock with funit preset to FYR__NOLUN, and hands the unit to
// writeBackFile whatever the status.
void fyr_assoc_(const char *param, const char *mode, int *funit, int *blockf, int *status,
                fyr::FortranLength paramLength, fyr::FortranLength modeLength);
// ovrwrt is a Fortran logical held in an int, so fyrCreat passes its C flag through logical()
// first.
void fyr_creat_(const char *param, const int *blockf, const int *ovrwrt, int *funit, int *status,
                fyr::FortranLength paramLength);
void fyr_fioer_(const int *fstat, const char *param, const char *routin, const char *messge,
                int *status, fyr::FortranLength paramLength, fyr::FortranLength routinLength,
                fyr::FortranLength messgeLength);
void fyr_hd2fc_(const int *funit, const int *fc, int *status);
void fyr_fc2hd_(const int *fc, const int *clear, const int *funit, int *status);
void fyr_clean_(const int *fc, int *status);
void fyr_showheader_(const int *funit, const int *all, int *status);
void fyr_whisr_(const int *dataset, const int *funit, int *status);
void fyr_hecho_(const int *nlines, const char *text, int *status, fyr::FortranLength length);
void fyr_hdate_(char *date, int *status, fyr::FortranLength dateLength);
void fyr_wprov_(const int *iprov, const int *funit, int *status);
// Returns at once on a bad inherited status. Call it on the primary HDU before the extensions,
// whose PRODUCT is built from the one remembered there.
void fyr_pcadc_(const int *iprov, const int *funit, int *status);
void fyr_scadc_(const int *iprov, const char *param, int *status, fyr::FortranLength paramLength);
void fyr_bt2ft_(const int *funit, const char *extnam, const int *extver, const int *extlevel,
                int *table, int *status, fyr::FortranLength extnamLength);
void fyr_bthdu_(const int *funit, const int *hdunum, const int *first, const int *count, int *table,
                int *status);
void fyr_ft2bt_(const int *table, const int *funit, const char *extnam, const int *kelver,
                const int *mkchdu, int *status, fyr::FortranLength extnamLength);

void fyr_retrb_(const int *el, const int *index, const std::int8_t *data, std::int8_t *value,
                int *status);
void fyr_retrub_(const int *el, const int *index, const std::uint8_t *data, std::uint8_t *value,
                 int *status);
void fyr_retrw_(const int *el, const int *index, const std::int16_t *data, std::int16_t *value,
                int *status);
void fyr_retruw_(const int *el, const int *index, const std::uint16_t *data, std::uint16_t *value,
                 int *status);
// With el 3, index 3 copies data[2], while index 0 or 4 sets FYR__ERROR and leaves value as it
// was. fyr_pcadc_ takes each parent's identifier from its block this way.
void fyr_retri_(const int *el, const int *index, const std::int32_t *data, std::int32_t *value,
                int *status);
void fyr_retrk_(const int *el, const int *index, const std::int64_t *data, std::int64_t *value,
                int *status);
void fyr_retrr_(const int *el, const int *index, const float *data, float *value, int *status);
void fyr_retrd_(const int *el, const int *index, const double *data, double *value, int *status);

// The common area shared with Fortran's COMMON /FYR_COM/ FFUNIT.
struct FyrCommon {
    // Fortran matches a common block by position, not by member name, so the type and place of
    // this member must agree with the Fortran declaration.
    int ffunit;
};
extern FyrCommon fyr_com_;
}

namespace fyr {

// Counts the characters without a terminating null: "FTPKYJ" gives 6.
inline FortranLength lengthOf(std::string_view text) {
    return static_cast<FortranLength>(text.size());
}

// fyr_fioer_ with its texts given as views.
inline void fioer(int fstat, std::string_view param, std::string_view routin,
                  std::string_view messge, int *status) {
    // fstat is this function's own copy, so its address can be passed without exposing the
    // caller's variable. The views need no terminating null, as their lengths travel behind status
    // in the order param, routin, messge.
    fyr_fioer_(&fstat, param.data(), routin.data(), messge.data(), status, lengthOf(param),
               lengthOf(routin), lengthOf(messge));
}

} // namespace fyr

#endif
