// A FitsTable's header changed before it is written: replaced from a
// FitsChan, or its ordinary cards set and deleted one keyword at a time.
//
// Given and returned as kel.h states. Notes:
// 1. The cards a table makes from its columns and rows (fitstable.h:
//    XTENSION, BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT, TFIELDS, THEAP, END,
//    TTYPEn, TFORMn, TDIMn, TUNITn) are not among its ordinary cards and
//    cannot be edited as cards: kelGetTableHeader makes them afresh, so an
//    edit would be lost in silence, or, were it kept, describe rows the
//    data do not have. Every edit that would touch one is refused with a
//    report and the table is left as it was. The other column cards
//    (TSCALn, TZEROn, TNULLn, TDISPn ...) are ordinary: fyrFt2bt writes
//    them as the header carries them (a scaled column through CFITSIO's
//    scaling writer).
// 2. A FitsChan given whole may hold those cards, as one kelGetTableHeader
//    made does: each must then say what the table's own says (the same
//    text; the same number, as "2" and "2.0"; the same TFORMn as CFITSIO
//    reads it, as '1J' and 'J'), and the table keeps its own. One that
//    differs, or that the table has none of, refuses the whole header.
//    END cards are passed over.
// 3. Commentary cards (COMMENT, HISTORY and blank keywords) come in runs,
//    so kelSetTableCard adds one after the last ordinary card; a card of
//    any other keyword replaces the first ordinary card of its keyword (a
//    HIERARCH card: of its name), or is added when there is none.
#include "fitschan.h"
#include "fitstable.h"
#include "objects.h"
#include "strings/string_views.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <fitsio.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kel::Card;
using kel::FitsChan;

std::string upperKeyword(const Card &card) {
    kel::CardName name = kel::cardName(card);
    std::string keyword(name.name);
    for (char &c : keyword)
        c = env::upperCaseOf(c);
    return keyword;
}

// Whether `card` is one the table makes itself (note 1).
bool isMadeCard(const Card &card) {
    return !kel::cardName(card).hierarchical && kel::isTableMadeKeyword(upperKeyword(card));
}

bool isCommentary(const Card &card) {
    std::string keyword = upperKeyword(card);
    return !kel::cardName(card).hierarchical &&
           (keyword.empty() || keyword == "COMMENT" || keyword == "HISTORY");
}

// CFITSIO's reading of a TFORMn value: its type code, repeat and width.
bool sameTform(const std::string &a, const std::string &b) {
    int codes[2] = {0, 0};
    LONGLONG repeats[2] = {0, 0};
    long widths[2] = {0, 0};
    const std::string *forms[2] = {&a, &b};
    int fstat = 0;
    fits_write_errmark();
    for (int i = 0; i < 2; ++i) {
        std::string form = *forms[i];
        ffbnfmll(form.data(), &codes[i], &repeats[i], &widths[i], &fstat);
    }
    fits_clear_errmark();
    return fstat == 0 && codes[0] == codes[1] && repeats[0] == repeats[1] && widths[0] == widths[1];
}

// Whether two cards of one keyword give it the same value (note 2).
bool sameValue(const std::string &keyword, const Card &given, const Card &own) {
    kel::CardValue a = kel::cardValue(given);
    kel::CardValue b = kel::cardValue(own);
    if (a.kind != b.kind) return false;
    if (a.kind == kel::ValueKind::Text) {
        if (keyword.starts_with("TFORM")) return sameTform(a.text, b.text);
        return kel::trimmed(a.text) == kel::trimmed(b.text);
    }
    double x = 0;
    double y = 0;
    if (a.kind == kel::ValueKind::Other && kel::parseReal(a.text, &x, true) &&
        kel::parseReal(b.text, &y, true))
        return x == y;
    return a.text == b.text;
}

const Card *cardOf(const FitsChan &chan, const std::string &keyword) {
    for (int index = 0; index < chan.cardCount(); ++index) {
        const Card &card = chan.card(static_cast<std::size_t>(index));
        if (upperKeyword(card) == keyword) return &card;
    }
    return nullptr;
}

std::string cardValueText(const Card &card) {
    kel::CardValue value = kel::cardValue(card);
    std::string text = value.kind == kel::ValueKind::Text ? "'" + value.text + "'" : value.text;
    return kel::printable(text);
}

// The ordinary cards of `given`, when every card the table makes that it
// holds agrees with the table's own (`made`); false after a report.
bool ordinaryCardsOf(const FitsChan &given, const FitsChan &made, std::vector<Card> *ordinary,
                     int *status) {
    for (int index = 0; index < given.cardCount(); ++index) {
        const Card &card = given.card(static_cast<std::size_t>(index));
        std::string keyword = upperKeyword(card);
        if (!isMadeCard(card)) {
            ordinary->push_back(card);
            continue;
        }
        if (keyword == "END") continue;
        const Card *own = cardOf(made, keyword);
        if (own != nullptr && sameValue(keyword, card, *own)) continue;
        setToken("KEY", kel::printable(keyword).c_str());
        setToken("VALUE", cardValueText(card).c_str());
        setToken("OWN", own != nullptr ? cardValueText(*own).c_str() : "none");
        kel::report("kelSetTableHeader: ^KEY = ^VALUE is not what the table's columns and rows "
                    "make of it (^OWN); the table's header is left as it was.",
                    status);
        return false;
    }
    return true;
}

void refuseMadeKeyword(const char *routine, std::string_view keyword, int *status) {
    setToken("ROUTINE", routine);
    setToken("KEY", kel::printable(keyword).c_str());
    kel::report("^ROUTINE: ^KEY is a card the table makes from its columns and rows; it is not "
                "edited as a card.",
                status);
}

} // namespace

extern "C" {

void kelSetTableHeader(int table, int header, int *status) {
    if (*status != 0) return;
    kel::guarded("kelSetTableHeader", status, [&] {
        FitsChan made;
        std::vector<Card> *cards = kel::tableCards(table, made, "kelSetTableHeader", status);
        FitsChan *given =
            cards != nullptr ? kel::findAs<FitsChan>(header, "kelSetTableHeader", status) : nullptr;
        std::vector<Card> ordinary;
        if (given != nullptr && ordinaryCardsOf(*given, made, &ordinary, status))
            cards->swap(ordinary);
    });
}

void kelSetTableCard(int table, const char *card, int *status) {
    if (*status != 0) return;
    kel::guarded("kelSetTableCard", status, [&] {
        Card made{};
        if (!kel::makeCard(card, &made, "kelSetTableCard", status)) return;
        FitsChan own;
        std::vector<Card> *cards = kel::tableCards(table, own, "kelSetTableCard", status);
        if (cards == nullptr) return;
        if (isMadeCard(made)) {
            refuseMadeKeyword("kelSetTableCard", upperKeyword(made), status);
            return;
        }
        kel::CardName name = kel::cardName(made);
        auto sameKeyword = [&](const Card &other) {
            kel::CardName otherName = kel::cardName(other);
            return otherName.hierarchical == name.hierarchical &&
                   upperKeyword(other) == upperKeyword(made);
        };
        auto found = isCommentary(made) ? cards->end()
                                        : std::find_if(cards->begin(), cards->end(), sameKeyword);
        if (found != cards->end()) {
            *found = made;
        } else {
            cards->push_back(made);
        }
    });
}

int kelDelTableCard(int table, const char *keyword, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelDelTableCard", status, [&]() -> int {
        kel::KeywordTemplate pattern;
        if (!kel::parseKeywordTemplate(keyword, &pattern, "kelDelTableCard", status)) return 0;
        FitsChan made;
        std::vector<Card> *cards = kel::tableCards(table, made, "kelDelTableCard", status);
        if (cards == nullptr) return 0;
        if (made.firstMatch(pattern) != nullptr) {
            refuseMadeKeyword("kelDelTableCard", upperKeyword(*made.firstMatch(pattern)), status);
            return 0;
        }
        auto kept = std::remove_if(cards->begin(), cards->end(),
                                   [&](const Card &card) { return pattern.matches(card); });
        int deleted = static_cast<int>(cards->end() - kept);
        cards->erase(kept, cards->end());
        return deleted;
    });
}

} // extern "C"
