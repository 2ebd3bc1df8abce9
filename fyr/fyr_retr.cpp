// The fyr_retr family: one element of a typed array held by address.
//
//   fyr_retrb   signed 8-bit      fyr_retrub  unsigned 8-bit
//   fyr_retrw   signed 16-bit     fyr_retruw  unsigned 16-bit
//   fyr_retri   signed 32-bit     fyr_retrk   signed 64-bit
//   fyr_retrr   32-bit float      fyr_retrd   64-bit float
//
// Given:
//   el      int    number of elements in data
//   index   int    1-based position of the element wanted
//   data    array  el elements of the routine's type
// Returned:
//   value          element index of data, bit for bit (NaNs and signs
//                  included); unchanged when nothing is read
// Given and returned:
//   status  int    inherited status
//
// Notes:
// 1. An index outside 1 to el reads nothing: it is reported as a
//    programming error naming the routine and sets FYR__ERROR. Inside the
//    bounds the routines never set the status and make no call.
#include "fyr_routines.h"

#include "boundary.h"
#include <fyrenv/errors.h>

#include <cstring>
#include <string>

namespace {

template <typename T>
void retrieve(const char *routine, const int *el, const int *index, const T *data, T *value,
              int *status) {
    if (*status != 0) return;
    if (*index < 1 || *index > *el) {
        env::atBoundary(routine, status, [&] {
            *status = FYR__ERROR;
            setTokenInt("INDEX", *index);
            setTokenInt("EL", *el);
            std::string text = std::string(routine) +
                               ": Index ^INDEX is outside the array of ^EL elements "
                               "(programming error).";
            reportError(" ", text.c_str(), status);
        });
        return;
    }
    std::memcpy(value, data + (*index - 1), sizeof(T));
}

} // namespace

extern "C" {

void fyr_retrb_(const int *el, const int *index, const std::int8_t *data, std::int8_t *value,
                int *status) {
    retrieve("FYR_RETRB", el, index, data, value, status);
}

void fyr_retrub_(const int *el, const int *index, const std::uint8_t *data, std::uint8_t *value,
                 int *status) {
    retrieve("FYR_RETRUB", el, index, data, value, status);
}

void fyr_retrw_(const int *el, const int *index, const std::int16_t *data, std::int16_t *value,
                int *status) {
    retrieve("FYR_RETRW", el, index, data, value, status);
}

void fyr_retruw_(const int *el, const int *index, const std::uint16_t *data, std::uint16_t *value,
                 int *status) {
    retrieve("FYR_RETRUW", el, index, data, value, status);
}

void fyr_retri_(const int *el, const int *index, const std::int32_t *data, std::int32_t *value,
                int *status) {
    retrieve("FYR_RETRI", el, index, data, value, status);
}

void fyr_retrk_(const int *el, const int *index, const std::int64_t *data, std::int64_t *value,
                int *status) {
    retrieve("FYR_RETRK", el, index, data, value, status);
}

void fyr_retrr_(const int *el, const int *index, const float *data, float *value, int *status) {
    retrieve("FYR_RETRR", el, index, data, value, status);
}

void fyr_retrd_(const int *el, const int *index, const double *data, double *value, int *status) {
    retrieve("FYR_RETRD", el, index, data, value, status);
}

} // extern "C"
