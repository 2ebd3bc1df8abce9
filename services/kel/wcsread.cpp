// Reading world coordinate descriptions out of a FitsChan, and the Wcs
// objects that hold them.
//
// Given and returned as kel.h states. Notes:
// 1. A description is the set of cards with the FITS WCS keywords of one
//    alternate a (blank for the primary, or A to Z):
//      WCSAXESa CTYPEia CUNITia CRPIXia CRVALia CDELTia CROTAi CNAMEia
//      CRDERia CSYERia PCi_ja CDi_ja PVi_ma PSi_ma LONPOLEa LATPOLEa
//      RADESYSa EQUINOXa WCSNAMEa RESTFRQa RESTWAVa SPECSYSa SSYSOBSa
//      SSYSSRCa VELOSYSa VELANGLa ZSOURCEa MJDREFa MJDREFIa MJDREFFa
//    with axis numbers i, j from 1 to 99 and m from 0 to 99, written
//    without leading zeros, and CROTAi for the primary only. Keywords are
//    taken in the upper case FITS prescribes; "ctype1", "CTYPE01",
//    RADECSYS, EPOCH, DATE-OBS, MJD-OBS and the like are no part of any
//    description (the last few are shared by all of them). kelWcsGetC and
//    kelWcsGetD take keywords in any case.
// 2. kelRead looks at the whole channel, whatever its current card, takes
//    the primary description when it is there and otherwise the first
//    alternate in letter order, and removes exactly that description's
//    cards. Every other card stays, in order; the current card stays on
//    its card, or moves to the next card left when its card is removed.
// 3. Each value must be of its keyword's kind (WCSAXES an integer from 1 to
//    99; CTYPE, CUNIT, CNAME, RADESYS, WCSNAME, SPECSYS, SSYSOBS, SSYSSRC
//    and PS a string; the others a number, with E or D exponent). A value
//    that is not, or no value, is reported, and the channel is left as it
//    was: a mistyped card is not swallowed silently.
// 4. A keyword that appears twice keeps its first value; both cards go.
// 5. A Wcs holds each value under the keyword without its alternate
//    letter; asked for a keyword with a letter, it answers only for its own
//    letter. kelWcsGetC gives a string value unquoted and any other value
//    as written on the card.
#include "fitschan.h"
#include "strings/string_views.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

enum class WcsType { Integer, Real, Text };

struct Stem {
    std::string_view name;
    int indexes; // 0: none; 1: i; 2: i_j (i_m for PV and PS)
    WcsType type;
    bool primaryOnly;
    bool secondIsAxis;
};

// MJDREFI and MJDREFF come before MJDREF, which they would otherwise read
// as its alternates I and F.
constexpr Stem STEMS[] = {
    {"WCSAXES", 0, WcsType::Integer, false, false}, {"CTYPE", 1, WcsType::Text, false, false},
    {"CUNIT", 1, WcsType::Text, false, false},      {"CRPIX", 1, WcsType::Real, false, false},
    {"CRVAL", 1, WcsType::Real, false, false},      {"CDELT", 1, WcsType::Real, false, false},
    {"CROTA", 1, WcsType::Real, true, false},       {"CNAME", 1, WcsType::Text, false, false},
    {"CRDER", 1, WcsType::Real, false, false},      {"CSYER", 1, WcsType::Real, false, false},
    {"PC", 2, WcsType::Real, false, true},          {"CD", 2, WcsType::Real, false, true},
    {"PV", 2, WcsType::Real, false, false},         {"PS", 2, WcsType::Text, false, false},
    {"LONPOLE", 0, WcsType::Real, false, false},    {"LATPOLE", 0, WcsType::Real, false, false},
    {"RADESYS", 0, WcsType::Text, false, false},    {"EQUINOX", 0, WcsType::Real, false, false},
    {"WCSNAME", 0, WcsType::Text, false, false},    {"RESTFRQ", 0, WcsType::Real, false, false},
    {"RESTWAV", 0, WcsType::Real, false, false},    {"SPECSYS", 0, WcsType::Text, false, false},
    {"SSYSOBS", 0, WcsType::Text, false, false},    {"SSYSSRC", 0, WcsType::Text, false, false},
    {"VELOSYS", 0, WcsType::Real, false, false},    {"VELANGL", 0, WcsType::Real, false, false},
    {"ZSOURCE", 0, WcsType::Real, false, false},    {"MJDREFI", 0, WcsType::Real, false, false},
    {"MJDREFF", 0, WcsType::Real, false, false},    {"MJDREF", 0, WcsType::Real, false, false},
};

constexpr int MAX_AXIS = 99;

struct WcsKeyword {
    const Stem *stem = nullptr;
    int i = 0;
    int j = 0;
    char alternate = ' ';

    std::string withoutAlternate() const {
        std::string name(stem->name);
        if (stem->indexes >= 1) name += std::to_string(i);
        if (stem->indexes == 2) name += '_' + std::to_string(j);
        return name;
    }
    int largestAxis() const {
        if (stem->indexes == 0) return 0;
        return stem->secondIsAxis ? std::max(i, j) : i;
    }
};

// An index of one or two digits, without a leading zero, of at least
// `lowest`, taken off the front of `rest`.
bool takeIndex(std::string_view &rest, int lowest, int *value) {
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 3 &&
           std::isdigit(static_cast<unsigned char>(rest[digits])))
        ++digits;
    if (digits == 0 || digits > 2 || (digits == 2 && rest[0] == '0')) return false;
    int number = rest[0] - '0';
    if (digits == 2) number = number * 10 + (rest[1] - '0');
    if (number < lowest) return false;
    *value = number;
    rest.remove_prefix(digits);
    return true;
}

bool parseWcsKeyword(std::string_view keyword, WcsKeyword *key) {
    // Most cards of a large header are no WCS keyword; their first letter
    // says so before any stem is tried.
    if (keyword.empty() ||
        std::string_view("CELMPRSVWZ").find(keyword[0]) == std::string_view::npos)
        return false;
    for (const Stem &stem : STEMS) {
        if (!keyword.starts_with(stem.name)) continue;
        std::string_view rest = keyword.substr(stem.name.size());
        WcsKeyword found;
        found.stem = &stem;
        if (stem.indexes >= 1 && !takeIndex(rest, 1, &found.i)) continue;
        if (stem.indexes == 2) {
            int lowest = stem.secondIsAxis ? 1 : 0;
            if (!rest.starts_with('_')) continue;
            rest.remove_prefix(1);
            if (!takeIndex(rest, lowest, &found.j)) continue;
        }
        if (rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') {
            found.alternate = rest[0];
        } else if (!rest.empty()) {
            continue;
        }
        if (stem.primaryOnly && found.alternate != ' ') continue;
        *key = found;
        return true;
    }
    return false;
}

// 0 for the primary description, 1 to 26 for alternates A to Z.
int slotOf(char alternate) {
    return alternate == ' ' ? 0 : alternate - 'A' + 1;
}
char alternateOf(int slot) {
    return slot == 0 ? ' ' : static_cast<char>('A' + slot - 1);
}

struct WcsValue {
    WcsType type;
    std::string text;
    double number;
};

class Wcs : public kel::Object {
  public:
    static constexpr kel::ObjectClass kind = kel::ObjectClass::Wcs;
    explicit Wcs(char alternate) : Object(kind), alternate(alternate) {}

    char alternate;
    int axes = 0;
    std::map<std::string, WcsValue> values;
};

// The value of the card of `key`, or false after a report.
bool readValue(const kel::Card &card, const WcsKeyword &key, WcsValue *value, int *status) {
    kel::CardValue found = kel::cardValue(card);
    value->type = key.stem->type;
    value->number = 0;
    switch (key.stem->type) {
    case WcsType::Integer: {
        int number = 0;
        if (found.kind == kel::ValueKind::Other && env::readInteger(found.text, &number) &&
            number >= 1 && number <= MAX_AXIS) {
            value->number = number;
            value->text = std::move(found.text);
            return true;
        }
        break;
    }
    case WcsType::Real:
        if (found.kind == kel::ValueKind::Other &&
            kel::parseReal(found.text, &value->number, true)) {
            value->text = std::move(found.text);
            return true;
        }
        break;
    case WcsType::Text:
        if (found.kind == kel::ValueKind::Text) {
            value->text = std::move(found.text);
            return true;
        }
        break;
    }
    const char *meant = key.stem->type == WcsType::Integer ? "an axis count from 1 to 99"
                        : key.stem->type == WcsType::Real  ? "a number"
                                                           : "a text";
    setToken("KEY", std::string(kel::cardKeyword(card)).c_str());
    setToken("VALUE", found.text.c_str());
    setToken("MEANT", meant);
    switch (found.kind) {
    case kel::ValueKind::None:
        kel::report("kelRead: the WCS keyword ^KEY has no value; no WCS is read.", status);
        break;
    case kel::ValueKind::Malformed:
        kel::report("kelRead: the string value of the WCS keyword ^KEY lacks its closing quote; "
                    "no WCS is read.",
                    status);
        break;
    case kel::ValueKind::Text:
        kel::report("kelRead: the WCS keyword ^KEY has the text value '^VALUE', not ^MEANT; no "
                    "WCS is read.",
                    status);
        break;
    case kel::ValueKind::Other:
        kel::report("kelRead: the WCS keyword ^KEY has the value ^VALUE, which is not ^MEANT; no "
                    "WCS is read.",
                    status);
        break;
    }
    return false;
}

// The value a Wcs holds for `keyword`, or null.
const WcsValue *lookUp(const Wcs &wcs, const char *keyword) {
    std::string name(kel::trimmed(kel::inputText(keyword)));
    toUpper(name.data(), env::lengthOf(name));
    WcsKeyword key;
    if (!parseWcsKeyword(name, &key)) return nullptr;
    if (key.alternate != ' ' && key.alternate != wcs.alternate) return nullptr;
    auto found = wcs.values.find(key.withoutAlternate());
    return found != wcs.values.end() ? &found->second : nullptr;
}

} // namespace

extern "C" {

int kelRead(int chan, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelRead", status, [&] {
        auto *fc = kel::findAs<kel::FitsChan>(chan, "kelRead", status);
        if (fc == nullptr) return 0;

        std::array<bool, 27> present{};
        WcsKeyword key;
        std::size_t cards = static_cast<std::size_t>(fc->cardCount());
        for (std::size_t index = 0; index < cards; ++index)
            if (parseWcsKeyword(kel::cardKeyword(fc->card(index)), &key))
                present[slotOf(key.alternate)] = true;
        auto first = std::find(present.begin(), present.end(), true);
        if (first == present.end()) return 0;
        char alternate = alternateOf(static_cast<int>(first - present.begin()));

        auto wcs = std::make_shared<Wcs>(alternate);
        std::vector<std::size_t> consumed;
        int largestAxis = 0;
        for (std::size_t index = 0; index < cards; ++index) {
            const kel::Card &card = fc->card(index);
            if (!parseWcsKeyword(kel::cardKeyword(card), &key) || key.alternate != alternate)
                continue;
            WcsValue value;
            if (!readValue(card, key, &value, status)) return 0;
            consumed.push_back(index);
            wcs->values.try_emplace(key.withoutAlternate(), std::move(value));
            largestAxis = std::max(largestAxis, key.largestAxis());
        }
        auto axes = wcs->values.find("WCSAXES");
        wcs->axes = axes != wcs->values.end() ? static_cast<int>(axes->second.number) : largestAxis;

        // The identifier is made before any card goes, so a failure leaves
        // the channel whole.
        int id = kel::newIdentifier(wcs);
        fc->remove(consumed);
        return id;
    });
}

int kelWcsGetC(int wcs, const char *keyword, char *value, int length, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelWcsGetC", status, [&] {
        const Wcs *object = kel::findAs<Wcs>(wcs, "kelWcsGetC", status);
        const WcsValue *found = object != nullptr ? lookUp(*object, keyword) : nullptr;
        if (found == nullptr) return 0;
        kel::putText(found->text, value, length);
        return 1;
    });
}

int kelWcsGetD(int wcs, const char *keyword, double *value, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelWcsGetD", status, [&] {
        const Wcs *object = kel::findAs<Wcs>(wcs, "kelWcsGetD", status);
        const WcsValue *found = object != nullptr ? lookUp(*object, keyword) : nullptr;
        if (found == nullptr) return 0;
        if (found->type != WcsType::Text) {
            *value = found->number;
            return 1;
        }
        setToken("KEY", kel::printable(kel::inputText(keyword)).c_str());
        setToken("VALUE", found->text.c_str());
        kel::report("kelWcsGetD: the WCS keyword ^KEY holds the text '^VALUE', not a number.",
                    status);
        return 0;
    });
}

int kelWcsNAxis(int wcs, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelWcsNAxis", status, [&] {
        const Wcs *object = kel::findAs<Wcs>(wcs, "kelWcsNAxis", status);
        return object != nullptr ? object->axes : 0;
    });
}

void kelWcsAlternate(int wcs, char *letter, int *status) {
    if (*status != 0) return;
    kel::guarded("kelWcsAlternate", status, [&] {
        if (const Wcs *object = kel::findAs<Wcs>(wcs, "kelWcsAlternate", status))
            *letter = object->alternate;
    });
}

} // extern "C"
