// Internal to the Kel object library: the typed values of header cards,
// read and written by CFITSIO's own value routines, so that a FitsChan
// reads a value as CFITSIO reads it from a file and writes it as CFITSIO
// would write it there.
//
// A value text is the value field of a card as written, without its
// comment ("42", "-1.5D3", "T", "(1.0, 2.5)"), as cardValue gives it for
// ValueKind::Other. Readers return false, without a report, when the text
// is no value of their type; writers' texts go into a card by valueCard.
#ifndef FYR_SERVICES_KEL_CARD_VALUES_H
#define FYR_SERVICES_KEL_CARD_VALUES_H

#include "cards.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// A decimal integer in the range of the type ("3.0" and T are none).
bool readInteger64(const std::string &text, std::int64_t *value);
// An integer or a real, with E or D exponent, in the range of a double.
bool readReal(const std::string &text, double *value);
// T or F.
bool readLogical(const std::string &text, int *value);
// A complex value "(re, im)"; an integer or a real reads as (value, 0).
bool readComplex(const std::string &text, double value[2]);

std::string integerText(std::int64_t value);
// The shortest text that reads back exactly, always with a point or an
// exponent so that it reads as a real; false for a value that is not
// finite, which FITS cannot write.
bool realText(double value, std::string *text);
std::string logicalText(bool value);
bool complexText(const double value[2], std::string *text);

// The card of `keyword` (a HIERARCH card when the keyword needs one) with
// the value text `value` and `comment` (null or blank: none, cut to what
// fits); false when CFITSIO makes no card of them.
bool valueCard(const std::string &keyword, const std::string &value, const char *comment,
               Card *card);

// The cards of a string value: one card when the quoted text fits on it,
// else a first card and CONTINUE cards that carry the rest on, each part
// but the last ending in '&' (the long-string convention that CFITSIO
// reads). The comment goes on the last card, cut to what fits. Empty when
// the keyword leaves no room for a value.
std::vector<Card> stringCards(const std::string &keyword, std::string_view text,
                              const char *comment);

// The comment of `card` as CFITSIO parses it; blank when it has none.
std::string cardComment(const Card &card);

} // namespace kel

#endif
