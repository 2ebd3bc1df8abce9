// fyr_hdate: turns a history date into the form shown on HISTORY cards.
//
// Given and returned:
//   date    character  a date laid out as 2009-JAN-05 13:22:41.000 (at
//                      least 8 characters, normally 24); becomes
//                      2009 Jan 05 13:22:41.000
//   status  int        inherited status; only read
//
// The hyphens in positions 5 and 9 become blanks and the month's second
// and third letters are put in lower case; every other character keeps its
// position. The first 24 characters are converted and the rest of a longer
// text becomes blanks.
//
// Notes:
// 1. Positions beyond the end of a text shorter than 8 characters count as
//    blanks, so no character outside the argument is read or written.
#include "fyr_routines.h"

#include <fyrenv/string_helpers.h>

#include <algorithm>

extern "C" void fyr_hdate_(char *date, int *status, fyr::FortranLength length) {
    if (*status != 0) return;
    constexpr int WIDTH = 24;
    int given = fyr::textLength(length);
    auto at = [&](int position) { return position <= given ? date[position - 1] : ' '; };
    fyr::FixedText<WIDTH> shown;
    char *text = shown.data();
    for (int i = 1; i <= 4; ++i)
        text[i - 1] = at(i);
    text[5] = at(6);
    text[6] = at(7);
    text[7] = at(8);
    toLower(text + 6, 2);
    for (int i = 10; i <= std::min(given, WIDTH); ++i)
        text[i - 1] = date[i - 1];
    std::copy_n(text, std::min(given, WIDTH), date);
    std::fill(date + std::min(given, WIDTH), date + given, ' ');
}
