// What a binary-table header can carry of a table, checked before a file
// is touched, so that a text is never cut or blanked on its way out.
#ifndef FYR_TABLE_LIMITS_H
#define FYR_TABLE_LIMITS_H

#include <fyrenv/kel.h>

#include <string_view>

namespace fyr {

// Whether the columns of `held` (a hold of `table`) and the EXTNAME
// `extnam` can be written exactly as a binary-table extension: at most 999
// columns, each of a type that a table holds data of and, when the table
// has rows, given some of them (a column given fewer rows than the table
// has is written with the rest undefined), and every column name,
// unit and the EXTNAME a string value of at most 68 printable ASCII
// characters as a card holds it (an apostrophe takes two). Otherwise
// reports each thing that cannot be written, sets *status and returns
// false.
bool tableFitsInHeader(int table, const KelHeldColumns &held, std::string_view extnam, int *status);

} // namespace fyr

#endif
