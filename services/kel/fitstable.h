// Internal to the Kel object library: what the edits of a table's header
// (table_header.cpp) need of a FitsTable (fitstable.cpp).
#ifndef FYR_SERVICES_KEL_FITSTABLE_H
#define FYR_SERVICES_KEL_FITSTABLE_H

#include "cards.h"
#include "fitschan.h"

#include <string_view>
#include <vector>

namespace kel {

// Whether `keyword` (upper case) names a card that a table makes itself
// from its columns and rows, which kelFitsTable reads the columns from and
// does not keep, and kelGetTableHeader makes afresh: XTENSION, BITPIX,
// NAXIS, NAXISn, PCOUNT, GCOUNT, TFIELDS, THEAP, END, TTYPEn, TFORMn, TDIMn
// and TUNITn.
bool isTableMadeKeyword(std::string_view keyword);

// The ordinary cards of FitsTable `table` (those kelGetTableHeader gives
// after the ones it makes), for the caller to change, with the cards the
// table makes for its columns and rows put into `made`; null after a
// report naming `routine`. The caller holds the library's lock.
std::vector<Card> *tableCards(int table, FitsChan &made, const char *routine, int *status);

} // namespace kel

#endif
