// Reading world coordinate descriptions out of a FitsChan, and the Wcs
// objects that hold them.
//
// Given and returned as kel.h states. Notes:
// 1. A description is the set of cards of one alternate a (blank for the
//    primary, or A to Z) whose keywords are these, with axis numbers i, j
//    from 1 to 99 and m, p, q from 0 to 99, written without leading zeros
//    unless said:
//      the FITS WCS keywords
//        WCSAXESa CTYPEia CUNITia CRPIXja CRVALia CDELTia CNAMEia CRDERia
//        CSYERia CZPHSia CPERIia PCi_ja CDi_ja PVi_ma PSi_ma LONPOLEa
//        LATPOLEa RADESYSa EQUINOXa WCSNAMEa RESTFRQa RESTWAVa SPECSYSa
//        SSYSOBSa SSYSSRCa VELOSYSa VELANGLa ZSOURCEa;
//      the older and informal forms that WCSLIB admits, and astropy with
//      it: CROTAia EPOCHa VELREFa VSOURCEa, for the primary RADECSYS
//      RESTFREQ PC00i00j CD00i00j PROJPm, and the double-indexed keywords
//      with leading zeros (PC01_02 is PC1_2);
//      the distortions of the FITS distortion conventions: CPDISja CQDISia
//      DPja DQia (record-valued: 'field: number', one card per field)
//      CPERRja CQERRia DVERRa, and for the primary D2IMDISj D2IMERRj D2IMj
//      (record-valued);
//      the SIP polynomials, which belong to the primary: A_ORDER B_ORDER
//      AP_ORDER BP_ORDER A_DMAX B_DMAX A_p_q B_p_q AP_p_q BP_p_q;
//      the Digitized Sky Survey's plate solution, which WCSLIB reads as the
//      primary: PLTRAH PLTRAM PLTRAS PLTDECSN PLTDECD PLTDECM PLTDECS
//      XPIXELSZ YPIXELSZ PPO3 PPO6 AMDXm AMDYm CNPIXj (the plate's other
//      numbers, PLTSCALE, PPO1 and the like, and PLATEID stay);
//      the IRAF TNX and ZPX polynomials, primary: WATi_nnn with i from 1
//      (WAT0_nnn, the pixel system, stays as WCSLIB leaves it).
//    TPV's polynomial is carried by PVi_ma. Keywords are taken in the upper
//    case FITS prescribes ("ctype1", "CTYPE01" and HIERARCH cards are no
//    part of any description). Observation and time metadata are no part
//    of one either and stay: DATE-OBS, DATE-AVG, DATE-BEG, DATE-END,
//    MJD-OBS and the other MJD-, TIMESYS, MJDREF, TSTART, OBSGEO-X/Y/Z and
//    the like, since every description of the header shares them and other
//    cards (an event list's TSTART and TSTOP) mean nothing without them.
// 2. kelRead looks at the whole channel in one pass, whatever its current
//    card, and reads the primary description when it has a card that can be
//    read, otherwise the first such alternate in letter order. It removes
//    exactly the cards of that description that it read. Every other card
//    stays, in order; the current card stays on its card, or moves to the
//    next card left when its card is removed.
// 3. A card is read when its value is of its keyword's kind: WCSAXES an
//    integer from 0 to 99 (0 yields to the axis numbers); the orders and
//    VELREF integers from 0; CTYPE, CUNIT, CNAME, RADESYS, RADECSYS,
//    WCSNAME, SPECSYS, SSYSOBS, SSYSSRC, PS, CPDIS, CQDIS and D2IMDIS
//    strings; EQUINOX and EPOCH a number or one of the older strings
//    'J2000', 'J2000.0', 'B1950' (a J or B and a number); every other one a
//    finite number, with E or D exponent. A card that has no value, or a
//    value of another kind, is not read: it stays in the channel and the
//    description is read from its other cards. kelRead never fails on the
//    cards it is given; when nothing of any description can be read it
//    returns 0 and leaves the channel as it was.
// 4. A keyword that appears twice keeps its first value; both cards go. A
//    string carried on by CONTINUE cards (the '&' convention) is read
//    joined, and its CONTINUE cards go with its card.
// 5. A Wcs holds each value under the keyword without its alternate letter
//    (a record-valued card under keyword.field, "DP1.NAXES"); asked for a
//    keyword with a letter, it answers only for its own letter. kelWcsGetC
//    gives a string value unquoted and any other value as written on the
//    card; the axis count is WCSAXES or the largest axis number, whichever
//    is larger.
// 6. WCSLIB is the field's reference parser of these keywords, and a test
//    holds this reader to it keyword by keyword. It is not called here, as
//    WCSLIB 7.12's header parser fails this reader's contract four ways: a
//    card without a value makes its scanner take in the next card too, so
//    it cannot say which cards it used; it reads a D exponent as the end
//    of the number (CRPIX1 = 1.5D2 gives 1.5, with no complaint); SIP
//    cards beside a one-axis description corrupt its heap; and it does not
//    read the older EQUINOX strings. It would also cost about 40 us a call
//    for a description of fourteen cards, near half a plain CFITSIO read of
//    a 1,000-card header, where a pass of the table below costs a few ns a
//    card.
#include "fitschan.h"
#include "strings/string_views.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

// What a keyword's value must be.
enum class Kind { Integer, Real, Equinox, Text, Record };

// How the indexes and the alternate letter follow a keyword's stem. An
// axis number i or j runs from 1 to 99, a parameter number m, p or q from 0
// to 99, without leading zeros except in the double-indexed forms (PC01_02
// is PC1_2, as the older writers had it).
enum class Form {
    Plain,     // STEMa
    Axis,      // STEMia
    AxisPair,  // STEMi_ja
    Parameter, // STEMi_ma
    Exact,     // STEM, primary only
    AxisOnly,  // STEMi, primary only
    Sip,       // STEMp_q, primary only
    AipsPair,  // STEM00i00j, primary only, i and j single digits from 1
    Digit,     // STEMm, primary only, m a single digit
    Numbered,  // STEMm, primary only, m from 1, no axis number
    Wat,       // STEMi_nnn, primary only, i a single digit from 1, nnn three digits
};

// The first eight characters of a keyword as one word, character n in
// bits 8n to 8n+7, so that a stem is compared in one step.
constexpr std::uint64_t wordOf(std::string_view text) {
    std::uint64_t word = 0;
    for (std::size_t n = 0; n < 8 && n < text.size(); ++n)
        word |= std::uint64_t{static_cast<unsigned char>(text[n])} << (8 * n);
    return word;
}

constexpr std::uint64_t maskOf(std::size_t length) {
    return length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
}

struct Stem {
    constexpr Stem(std::string_view name, Form form, Kind kind)
        : name(name), form(form), kind(kind), word(wordOf(name)), mask(maskOf(name.size())) {}
    std::string_view name;
    Form form;
    Kind kind;
    std::uint64_t word;
    std::uint64_t mask;
};

// The stems by first letter. A keyword is tried against its letter's stems
// in order and taken by the first whose form its rest fits, so one stem
// may begin another's name (CD and CDELT) and appear in two forms.
constexpr Stem A_STEMS[] = {
    {"A_ORDER", Form::Exact, Kind::Integer}, {"AP_ORDER", Form::Exact, Kind::Integer},
    {"A_DMAX", Form::Exact, Kind::Real},     {"A_", Form::Sip, Kind::Real},
    {"AP_", Form::Sip, Kind::Real},          {"AMDX", Form::Numbered, Kind::Real},
    {"AMDY", Form::Numbered, Kind::Real}};
constexpr Stem B_STEMS[] = {{"B_ORDER", Form::Exact, Kind::Integer},
                            {"BP_ORDER", Form::Exact, Kind::Integer},
                            {"B_DMAX", Form::Exact, Kind::Real},
                            {"B_", Form::Sip, Kind::Real},
                            {"BP_", Form::Sip, Kind::Real}};
constexpr Stem C_STEMS[] = {
    {"CTYPE", Form::Axis, Kind::Text},     {"CUNIT", Form::Axis, Kind::Text},
    {"CRPIX", Form::Axis, Kind::Real},     {"CRVAL", Form::Axis, Kind::Real},
    {"CDELT", Form::Axis, Kind::Real},     {"CROTA", Form::Axis, Kind::Real},
    {"CNAME", Form::Axis, Kind::Text},     {"CRDER", Form::Axis, Kind::Real},
    {"CSYER", Form::Axis, Kind::Real},     {"CZPHS", Form::Axis, Kind::Real},
    {"CPERI", Form::Axis, Kind::Real},     {"CPDIS", Form::Axis, Kind::Text},
    {"CQDIS", Form::Axis, Kind::Text},     {"CPERR", Form::Axis, Kind::Real},
    {"CNPIX", Form::AxisOnly, Kind::Real}, {"CQERR", Form::Axis, Kind::Real},
    {"CD", Form::AxisPair, Kind::Real},    {"CD", Form::AipsPair, Kind::Real}};
constexpr Stem D_STEMS[] = {
    {"DP", Form::Axis, Kind::Record},        {"DQ", Form::Axis, Kind::Record},
    {"DVERR", Form::Plain, Kind::Real},      {"D2IMDIS", Form::AxisOnly, Kind::Text},
    {"D2IMERR", Form::AxisOnly, Kind::Real}, {"D2IM", Form::AxisOnly, Kind::Record}};
constexpr Stem E_STEMS[] = {{"EQUINOX", Form::Plain, Kind::Equinox},
                            {"EPOCH", Form::Plain, Kind::Equinox}};
constexpr Stem L_STEMS[] = {{"LONPOLE", Form::Plain, Kind::Real},
                            {"LATPOLE", Form::Plain, Kind::Real}};
constexpr Stem P_STEMS[] = {
    {"PC", Form::AxisPair, Kind::Real},    {"PC", Form::AipsPair, Kind::Real},
    {"PV", Form::Parameter, Kind::Real},   {"PS", Form::Parameter, Kind::Text},
    {"PROJP", Form::Digit, Kind::Real},    {"PLTRAH", Form::Exact, Kind::Real},
    {"PLTRAM", Form::Exact, Kind::Real},   {"PLTRAS", Form::Exact, Kind::Real},
    {"PLTDECSN", Form::Exact, Kind::Text}, {"PLTDECD", Form::Exact, Kind::Real},
    {"PLTDECM", Form::Exact, Kind::Real},  {"PLTDECS", Form::Exact, Kind::Real},
    {"PPO3", Form::Exact, Kind::Real},     {"PPO6", Form::Exact, Kind::Real}};
constexpr Stem R_STEMS[] = {{"RADESYS", Form::Plain, Kind::Text},
                            {"RADECSYS", Form::Exact, Kind::Text},
                            {"RESTFRQ", Form::Plain, Kind::Real},
                            {"RESTFREQ", Form::Exact, Kind::Real},
                            {"RESTWAV", Form::Plain, Kind::Real}};
constexpr Stem S_STEMS[] = {{"SPECSYS", Form::Plain, Kind::Text},
                            {"SSYSOBS", Form::Plain, Kind::Text},
                            {"SSYSSRC", Form::Plain, Kind::Text}};
constexpr Stem V_STEMS[] = {{"VELOSYS", Form::Plain, Kind::Real},
                            {"VELANGL", Form::Plain, Kind::Real},
                            {"VELREF", Form::Plain, Kind::Integer},
                            {"VSOURCE", Form::Plain, Kind::Real}};
constexpr Stem W_STEMS[] = {{"WCSAXES", Form::Plain, Kind::Integer},
                            {"WCSNAME", Form::Plain, Kind::Text},
                            {"WAT", Form::Wat, Kind::Text}};
constexpr Stem X_STEMS[] = {{"XPIXELSZ", Form::Exact, Kind::Real}};
constexpr Stem Y_STEMS[] = {{"YPIXELSZ", Form::Exact, Kind::Real}};
constexpr Stem Z_STEMS[] = {{"ZSOURCE", Form::Plain, Kind::Real}};

constexpr std::array<std::span<const Stem>, 26> STEMS_BY_LETTER = {
    A_STEMS, B_STEMS, C_STEMS, D_STEMS, E_STEMS, {},      {},      {},     {},
    {},      {},      L_STEMS, {},      {},      {},      P_STEMS, {},     R_STEMS,
    S_STEMS, {},      {},      V_STEMS, W_STEMS, X_STEMS, Y_STEMS, Z_STEMS};

// For each first letter, the second characters of its stems as a set of
// ASCII codes: with the first letter, the quick refusal of most cards.
constexpr auto SECOND_CHARACTERS = [] {
    std::array<std::array<std::uint64_t, 2>, 26> sets{};
    for (std::size_t letter = 0; letter < STEMS_BY_LETTER.size(); ++letter)
        for (const Stem &stem : STEMS_BY_LETTER[letter]) {
            auto code = static_cast<unsigned char>(stem.name[1]);
            sets[letter][code >> 6] |= std::uint64_t{1} << (code & 63);
        }
    return sets;
}();

// Whether a keyword beginning with `first` and `second` may be one of a
// description.
bool mayBeWcs(char first, char second) {
    auto code = static_cast<unsigned char>(second);
    return first >= 'A' && first <= 'Z' && code < 128 &&
           ((SECOND_CHARACTERS[static_cast<std::size_t>(first - 'A')][code >> 6] >> (code & 63)) &
            1) != 0;
}

constexpr int MAX_AXIS = 99;

struct WcsKeyword {
    const Stem *stem = nullptr;
    int i = 0;
    int j = 0;
    char alternate = ' ';

    std::string withoutAlternate() const {
        std::string name(stem->name);
        switch (stem->form) {
        case Form::Axis:
        case Form::AxisOnly:
        case Form::Digit:
        case Form::Numbered:
            name += std::to_string(i);
            break;
        case Form::AipsPair:
            name += "00" + std::to_string(i) + "00" + std::to_string(j);
            break;
        case Form::Wat: {
            std::string part = std::to_string(1000 + j);
            name += std::to_string(i) + '_' + part.substr(1);
            break;
        }
        case Form::AxisPair:
        case Form::Parameter:
        case Form::Sip:
            name += std::to_string(i) + '_' + std::to_string(j);
            break;
        case Form::Plain:
        case Form::Exact:
            break;
        }
        return name;
    }
    int largestAxis() const {
        switch (stem->form) {
        case Form::Axis:
        case Form::AxisOnly:
        case Form::Parameter:
            return i;
        case Form::AxisPair:
        case Form::AipsPair:
            return std::max(i, j);
        case Form::Plain:
        case Form::Exact:
        case Form::Sip:
        case Form::Digit:
        case Form::Numbered:
        case Form::Wat:
            break;
        }
        return 0;
    }
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An index of one or two digits of at least `lowest`, taken off the
// front of `rest`; a leading zero only where `leadingZero` allows it.
bool takeIndex(std::string_view &rest, int lowest, int *value, bool leadingZero = false) {
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 3 && isDigit(rest[digits]))
        ++digits;
    if (digits == 0 || digits > 2 || (digits == 2 && rest[0] == '0' && !leadingZero)) return false;
    int number = rest[0] - '0';
    if (digits == 2) number = number * 10 + (rest[1] - '0');
    if (number < lowest) return false;
    *value = number;
    rest.remove_prefix(digits);
    return true;
}

bool takePair(std::string_view &rest, int lowestFirst, int lowestSecond, bool leadingZero,
              WcsKeyword *key) {
    if (!takeIndex(rest, lowestFirst, &key->i, leadingZero) || !rest.starts_with('_')) return false;
    rest.remove_prefix(1);
    return takeIndex(rest, lowestSecond, &key->j, leadingZero);
}

// A single digit of at least `lowest` after `zeros` zeros.
bool takeDigitAfterZeros(std::string_view &rest, std::size_t zeros, int lowest, int *value) {
    if (rest.size() < zeros + 1 ||
        rest.substr(0, zeros).find_first_not_of('0') != std::string_view::npos ||
        !isDigit(rest[zeros]) || rest[zeros] - '0' < lowest)
        return false;
    *value = rest[zeros] - '0';
    rest.remove_prefix(zeros + 1);
    return true;
}

// What follows `stem` in a keyword (its indexes and alternate letter).
bool parseRest(const Stem &stem, std::string_view rest, WcsKeyword *key) {
    key->stem = &stem;
    key->alternate = ' ';
    bool lettered = false;
    switch (stem.form) {
    case Form::Plain:
        lettered = true;
        break;
    case Form::Axis:
        if (!takeIndex(rest, 1, &key->i)) return false;
        lettered = true;
        break;
    case Form::AxisPair:
        if (!takePair(rest, 1, 1, true, key)) return false;
        lettered = true;
        break;
    case Form::Parameter:
        if (!takePair(rest, 1, 0, true, key)) return false;
        lettered = true;
        break;
    case Form::Exact:
        break;
    case Form::AxisOnly:
    case Form::Numbered:
        if (!takeIndex(rest, 1, &key->i)) return false;
        break;
    case Form::Sip:
        if (!takePair(rest, 0, 0, false, key)) return false;
        break;
    case Form::AipsPair:
        if (!takeDigitAfterZeros(rest, 2, 1, &key->i) || !takeDigitAfterZeros(rest, 2, 1, &key->j))
            return false;
        break;
    case Form::Digit:
        if (!takeDigitAfterZeros(rest, 0, 0, &key->i)) return false;
        break;
    case Form::Wat:
        if (!takeDigitAfterZeros(rest, 0, 1, &key->i) || !rest.starts_with('_') ||
            rest.size() != 4 || !std::all_of(rest.begin() + 1, rest.end(), isDigit))
            return false;
        key->j = (rest[1] - '0') * 100 + (rest[2] - '0') * 10 + (rest[3] - '0');
        rest = {};
        break;
    }
    if (lettered && rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') {
        key->alternate = rest[0];
        rest.remove_prefix(1);
    }
    return rest.empty();
}

// Whether `keyword` (columns 1-8, whose first eight characters `word`
// holds) belongs to a description, and which. The first letter rules out
// most cards of a large header before any stem is compared, a stem is
// compared as one word, and only a keyword that begins with a stem is
// looked at further.
bool parseWcsKeyword(std::string_view keyword, std::uint64_t word, WcsKeyword *key) {
    if (keyword.empty() || keyword[0] < 'A' || keyword[0] > 'Z') return false;
    for (const Stem &stem : STEMS_BY_LETTER[static_cast<std::size_t>(keyword[0] - 'A')]) {
        if ((word & stem.mask) != stem.word) continue;
        std::string_view used = env::withoutTrailingBlanks(keyword);
        if (used.size() >= stem.name.size() && parseRest(stem, used.substr(stem.name.size()), key))
            return true;
    }
    return false;
}

bool parseWcsKeyword(std::string_view keyword, WcsKeyword *key) {
    return keyword.size() <= 8 && parseWcsKeyword(keyword, wordOf(keyword), key);
}

// 0 for the primary description, 1 to 26 for alternates A to Z.
int slotOf(char alternate) {
    return alternate == ' ' ? 0 : alternate - 'A' + 1;
}

enum class WcsType { Number, Text };

struct WcsValue {
    WcsType type = WcsType::Number;
    std::string text;
    double number = 0;
};

class Wcs : public kel::Object {
  public:
    static constexpr kel::ObjectClass kind = kel::ObjectClass::Wcs;
    explicit Wcs(char alternate) : Object(kind), alternate(alternate) {}

    char alternate;
    int axes = 0;
    std::map<std::string, WcsValue> values;
};

bool readNumber(std::string_view text, double *value) {
    return kel::parseReal(text, value, true) && std::isfinite(*value);
}

// The older EQUINOX and EPOCH strings: a J or B before a number.
bool readOlderEquinox(std::string_view text, double *value) {
    text = kel::trimmed(text);
    return text.size() > 1 && (text[0] == 'J' || text[0] == 'B') && isDigit(text[1]) &&
           readNumber(text.substr(1), value);
}

// The value of a card of `key` under the name the Wcs keeps it by, or
// false when the card cannot be read (note 3).
bool readValue(const kel::Card &card, const WcsKeyword &key, std::string *name, WcsValue *value) {
    kel::CardValue found = kel::cardValue(card);
    *name = key.withoutAlternate();
    bool number = found.kind == kel::ValueKind::Other;
    bool text = found.kind == kel::ValueKind::Text;
    value->text = found.text;
    switch (key.stem->kind) {
    case Kind::Integer: {
        int whole = 0;
        if (!number || !env::readInteger(found.text, &whole) || whole < 0) return false;
        if (key.stem->name == "WCSAXES" && whole > MAX_AXIS) return false;
        value->number = whole;
        return true;
    }
    case Kind::Real:
        return number && readNumber(found.text, &value->number);
    case Kind::Equinox:
        return (number && readNumber(found.text, &value->number)) ||
               (text && readOlderEquinox(found.text, &value->number));
    case Kind::Text:
        value->type = WcsType::Text;
        return text;
    case Kind::Record: {
        // 'field: number', the field made of letters, digits and dots.
        if (!text) return false;
        std::size_t colon = found.text.find(':');
        if (colon == std::string::npos) return false;
        std::string_view field = kel::trimmed(std::string_view(found.text).substr(0, colon));
        if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) {
                return isDigit(c) || c == '.' || c == '_' || (c >= 'A' && c <= 'Z') ||
                       (c >= 'a' && c <= 'z');
            }))
            return false;
        std::string_view given = kel::trimmed(std::string_view(found.text).substr(colon + 1));
        if (!readNumber(given, &value->number)) return false;
        std::string upper(field);
        toUpper(upper.data(), env::lengthOf(upper));
        *name += '.' + upper;
        value->text = std::string(given);
        return true;
    }
    }
    return false;
}

// The value a Wcs holds for `keyword` ("CRPIX1", "CRPIX1A", "DP1.NAXES"), or
// null.
const WcsValue *lookUp(const Wcs &wcs, const char *keyword) {
    std::string name(kel::trimmed(kel::inputText(keyword)));
    toUpper(name.data(), env::lengthOf(name));
    std::size_t dot = name.find('.');
    WcsKeyword key;
    if (!parseWcsKeyword(std::string_view(name).substr(0, dot), &key)) return nullptr;
    if (key.alternate != ' ' && key.alternate != wcs.alternate) return nullptr;
    std::string held = key.withoutAlternate();
    if (dot != std::string::npos) held += name.substr(dot);
    auto found = wcs.values.find(held);
    return found != wcs.values.end() ? &found->second : nullptr;
}

struct Candidate {
    std::size_t index;
    WcsKeyword key;
};

// The description keywords of the channel, in card order: its one pass.
std::vector<Candidate> candidatesOf(const kel::FitsChan &fc, std::array<bool, 27> *present) {
    std::vector<Candidate> found;
    std::size_t cards = static_cast<std::size_t>(fc.cardCount());
    WcsKeyword key;
    for (std::size_t index = 0; index < cards; ++index) {
        const kel::Card &card = fc.card(index);
        if (!mayBeWcs(card[0], card[1])) continue;
        std::string_view columns = kel::cardText(card).substr(0, 8);
        if (!parseWcsKeyword(columns, wordOf(columns), &key)) continue;
        found.push_back({index, key});
        (*present)[static_cast<std::size_t>(slotOf(key.alternate))] = true;
    }
    return found;
}

// The description of `alternate` made of the cards of `candidates` that
// can be read, whose indices go into `consumed`; null when none can.
std::shared_ptr<Wcs> readDescription(const kel::FitsChan &fc,
                                     const std::vector<Candidate> &candidates, char alternate,
                                     std::vector<std::size_t> *consumed) {
    auto wcs = std::make_shared<Wcs>(alternate);
    int largestAxis = 0;
    std::string name;
    for (const Candidate &candidate : candidates) {
        if (candidate.key.alternate != alternate) continue;
        WcsValue value;
        if (!readValue(fc.card(candidate.index), candidate.key, &name, &value)) continue;
        consumed->push_back(candidate.index);
        // A long string carried on by CONTINUE cards goes with its card.
        if (value.type == WcsType::Text) {
            std::size_t joined = fc.joinContinued(candidate.index, &value.text);
            for (std::size_t next = 1; next <= joined; ++next)
                consumed->push_back(candidate.index + next);
        }
        wcs->values.try_emplace(name, std::move(value));
        largestAxis = std::max(largestAxis, candidate.key.largestAxis());
    }
    if (consumed->empty()) return nullptr;
    auto axes = wcs->values.find("WCSAXES");
    wcs->axes = axes != wcs->values.end()
                    ? std::max(static_cast<int>(axes->second.number), largestAxis)
                    : largestAxis;
    return wcs;
}

} // namespace

extern "C" {

int kelRead(int chan, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelRead", status, [&] {
        auto *fc = kel::findAs<kel::FitsChan>(chan, "kelRead", status);
        if (fc == nullptr) return 0;

        std::array<bool, 27> present{};
        std::vector<Candidate> candidates = candidatesOf(*fc, &present);
        for (std::size_t slot = 0; slot < present.size(); ++slot) {
            if (!present[slot]) continue;
            char alternate = slot == 0 ? ' ' : static_cast<char>('A' + slot - 1);
            std::vector<std::size_t> consumed;
            std::shared_ptr<Wcs> wcs = readDescription(*fc, candidates, alternate, &consumed);
            if (wcs == nullptr) continue;
            // The identifier is made before any card goes, so a failure
            // leaves the channel whole.
            int id = kel::newIdentifier(wcs);
            fc->remove(consumed);
            return id;
        }
        return 0;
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
