// Differences between two FITS files; see file_difference.h.
//
// Notes:
// 1. Data are read a block at a time (about BLOCK_ELEMENTS elements of
//    each file), so that files of any size are compared in bounded memory.
// 2. Integers are compared as 64-bit integers, exactly; reals (and scaled
//    integers, which CFITSIO gives as reals) as doubles. An element that
//    CFITSIO reads as undefined (a NaN, an integer equal to its BLANK or
//    TNULLn) equals an undefined element only.
#include "file_difference.h"

#include "hdu_summary.h"
#include "header_cards.h"

#include "strings/string_views.h"
#include <fyr.h>
#include <fyrenv/errors.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tools {

namespace {

// 65536 elements. A table's blocks hold whole rows: with 10 elements a row a block has 6553 rows,
// and a row of more than 65536 elements is a block by itself.
constexpr long long BLOCK_ELEMENTS = 1 << 16;

// The differences found, printed as they are found: each HDU's under a
// line naming it, at most `shown` of each kind, then the count of those
// not shown.
class Report {
  public:
    // With `shown` 0 no single difference is listed, but each is still counted, so that endKind
    // and the summing-up lines tell of them.
    explicit Report(long shown) : shown_(shown) {}

    // Prints nothing yet: the title waits for the first line of this HDU, so an HDU without
    // differences leaves no trace in the output. HDU 0 stands for the files as a whole, whose
    // lines have neither title nor indentation.
    void beginHdu(int hdu, const std::string &kind) {
        hdu_ = hdu;
        kind_ = kind;
        titled_ = false;
    }
    // A difference of a kind ("header", "column TIME", "data"); false when
    // it is beyond those shown.
    bool add(const std::string &kind, const std::string &text) {
        // Set before the limit is looked at, so that a difference that is not shown still makes
        // the files differ.
        any_ = true;
        long &count = counts_[kind];
        ++count;
        if (count > shown_) return false;
        line(text);
        return true;
    }
    // A line that sums up, always shown.
    void line(const std::string &text) {
        any_ = true;
        if (!titled_ && hdu_ != 0) std::printf("HDU %d (%s):\n", hdu_, kind_.c_str());
        titled_ = hdu_ != 0;
        std::printf("%s%s\n", hdu_ != 0 ? "  " : "", text.c_str());
    }
    // The count of the differences of `kind` not shown, and a new count.
    void endKind(const std::string &kind) {
        // With 25 differences and 10 shown, the line tells of 15 more.
        long count = counts_[kind];
        if (count > shown_)
            line("(" + std::to_string(count - shown_) + " more differences of the " + kind +
                 " not shown)");
        // Two columns may have the same name and so the same kind; without this the second would
        // go on from the first one's count and show too few of its own differences.
        counts_.erase(kind);
    }
    bool any() const { return any_; }

  private:
    long shown_;
    int hdu_ = 0;
    std::string kind_;
    bool titled_ = false;
    bool any_ = false;
    std::map<std::string, long> counts_;
};

// to_chars gives the fewest digits that read back as the same double (0.1 as "0.1"), so two values
// that differ never look alike in a report. It writes no terminating null, hence the string made
// from the two pointers.
std::string shortest(double value) {
    char text[64];
    auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// The relative tolerance is taken of b, so swapping the files can change the result. With absolute
// 0.01 and relative 0.001, 100.1 equals 100, as 0.1 is within 0.01 + 0.1.
bool sameNumber(double a, double b, const Comparison &comparison) {
    // Decides equal infinities too, whose difference below would be a NaN and fail the test.
    if (a == b) return true;
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) <= comparison.absolute + comparison.relative * std::fabs(b);
}

std::string twoValues(const std::string &a, const std::string &b) {
    return "a> " + a + "  b> " + b;
}

// ---- headers ----

struct HeaderCard {
    std::string key; // the keyword, and for a repeated one its occurrence
    CardParts parts;
};

// The templates may hold CFITSIO's wildcards, and case does not matter. `match` is set for a
// wildcard match as well as for an exact one, so it alone decides.
bool ignored(const std::string &keyword, const Comparison &comparison) {
    for (const std::string &templt : comparison.ignoredKeywords) {
        int match = 0;
        int exact = 0;
        fits_compare_str(const_cast<char *>(templt.c_str()), const_cast<char *>(keyword.c_str()),
                         CASEINSEN, &match, &exact);
        if (match != 0) return true;
    }
    return false;
}

// The compared cards of the current HDU: blank cards and ignored keywords
// left out.
std::vector<HeaderCard> headerCards(fitsfile *file, const Comparison &comparison, int *status) {
    int ncards = 0;
    // A status of its own: CFITSIO calls do nothing once their status is set, so the first failure
    // ends the loop and is reported once, after it.
    int fstat = 0;
    fits_get_hdrspace(file, &ncards, nullptr, &fstat);
    std::map<std::string, int> seen;
    std::vector<HeaderCard> cards;
    for (int icard = 1; icard <= ncards && fstat == 0; ++icard) {
        char card[FLEN_CARD] = "";
        fits_read_record(file, icard, card, &fstat);
        CardParts parts = cardParts(card);
        if (fstat != 0 || parts.keyword.empty() || ignored(parts.keyword, comparison)) continue;
        // The first HISTORY card has the key "HISTORY", the next "HISTORY (2)". Repeated keywords
        // are thus paired by their order in each header, and one inserted early shifts the pairs
        // after it.
        int occurrence = ++seen[parts.keyword];
        std::string key = parts.keyword;
        if (occurrence > 1) key += " (" + std::to_string(occurrence) + ")";
        cards.push_back({key, parts});
    }
    if (fstat != 0) fyrFioer(fstat, " ", " ", "Failed to read a header to compare.", status);
    return cards;
}

// A card's value as a difference shows it: a string in quotes without its
// padding, the text of a card without a value in quotes, any other value
// as the card holds it.
std::string shownValue(const CardParts &parts) {
    Value value = cardValue(parts.value);
    // A commentary card has nothing in `value`; cardParts leaves its text in `comment`.
    if (value.kind == Value::Kind::Undefined) return "'" + parts.comment + "'";
    return value.kind == Value::Kind::String && !parts.value.empty() && parts.value[0] == '\''
               ? "'" + value.text + "'"
               : parts.value;
}

// A card without a value (COMMENT, HISTORY) has its text as its value.
bool isCommentary(const CardParts &parts) {
    return cardValue(parts.value).kind == Value::Kind::Undefined;
}

bool sameValue(const CardParts &a, const CardParts &b, const Comparison &comparison) {
    // Commentary texts must agree exactly, and a card with a value never equals one without.
    if (isCommentary(a) || isCommentary(b))
        return isCommentary(a) && isCommentary(b) && a.comment == b.comment;
    Value first = cardValue(a.value);
    Value second = cardValue(b.value);
    // Numbers are compared by value and within the tolerances, so that 1.0 and 1.00 are the same
    // although the cards are written differently.
    if (first.kind == Value::Kind::Number && second.kind == Value::Kind::Number)
        return sameNumber(std::strtod(first.text.c_str(), nullptr),
                          std::strtod(second.text.c_str(), nullptr), comparison);
    // Values of different kinds differ, whatever their texts.
    return first.kind == second.kind && first.text == second.text && first.second == second.second;
}

// Pairs the cards by key, not by position, so that a mere change of order among different keywords
// is no difference. Cards of a are looked up in those of b; what is left of b afterwards has no
// partner in a.
void compareHeaders(fitsfile *a, fitsfile *b, const Comparison &comparison, Report *report,
                    int *status) {
    std::vector<HeaderCard> first = headerCards(a, comparison, status);
    std::vector<HeaderCard> second = headerCards(b, comparison, status);
    if (*status != 0) return;
    // Points into `second`, which must therefore stay unchanged while the map is in use.
    std::map<std::string, const CardParts *> inSecond;
    for (const HeaderCard &card : second)
        inSecond[card.key] = &card.parts;
    const std::string kind = "header";
    for (const HeaderCard &card : first) {
        auto found = inSecond.find(card.key);
        if (found == inSecond.end()) {
            report->add(kind, "keyword " + card.key + " only in a: " + shownValue(card.parts));
            continue;
        }
        const CardParts &other = *found->second;
        // A matched key is taken out, so that the keys still in the map at the end are those only
        // in b.
        inSecond.erase(found);
        if (!sameValue(card.parts, other, comparison))
            report->add(kind, "keyword " + card.key + " has different values: " +
                                  twoValues(shownValue(card.parts), shownValue(other)));
        // The text of a commentary card was already compared as its value and would be reported
        // twice here.
        if (comparison.compareComments && !isCommentary(card.parts) && !isCommentary(other) &&
            card.parts.comment != other.comment)
            report->add(kind,
                        "keyword " + card.key + " has different comments: " +
                            twoValues("'" + card.parts.comment + "'", "'" + other.comment + "'"));
    }
    // Goes through the vector and not the map, to report the cards in the order of b's header
    // instead of alphabetically.
    for (const HeaderCard &card : second)
        if (inSecond.count(card.key) != 0)
            report->add(kind, "keyword " + card.key + " only in b: " + shownValue(card.parts));
    report->endKind(kind);
}

// ---- elements ----

// A block of elements as read: numbers as integers or reals, or texts.
struct Elements {
    std::vector<long long> integers;
    std::vector<double> reals;
    std::vector<std::string> texts;
    std::vector<char> undefined;
};

enum class ReadAs { Integers, Reals, Texts };

// How the elements of a column (or an image) of CFITSIO type `typecode`
// (fits_get_eqcoltype's, or an image's equivalent BITPIX type) are read.
ReadAs readAs(int typecode) {
    // CFITSIO gives variable-length columns the negative of their type, hence the absolute value.
    switch (std::abs(typecode)) {
    case TSTRING:
        return ReadAs::Texts;
    case TFLOAT:
    case TDOUBLE:
    case TCOMPLEX:
    case TDBLCOMPLEX:
        return ReadAs::Reals;
    }
    // Logicals and bits come here too; readCells turns them into 0 and 1.
    return ReadAs::Integers;
}

// Compares element i of two blocks read in the same way. A difference adds to *differing and, for
// two defined numbers, may raise *largest; both go on over the blocks of an image or column,
// whether or not the report shows the difference.
void compareElement(const Elements &a, const Elements &b, std::size_t i, ReadAs as,
                    const Comparison &comparison, const std::string &kind, const std::string &where,
                    Report *report, long long *differing, double *largest) {
    bool undefinedA = a.undefined[i] != 0;
    bool undefinedB = b.undefined[i] != 0;
    std::string shownA;
    std::string shownB;
    // One undefined element makes a difference; two are the same, and their stored values are not
    // looked at.
    bool same = undefinedA == undefinedB;
    if (same && !undefinedA) {
        if (as == ReadAs::Texts) {
            same = a.texts[i] == b.texts[i];
        } else if (as == ReadAs::Integers) {
            same = a.integers[i] == b.integers[i] ||
                   sameNumber(static_cast<double>(a.integers[i]),
                              static_cast<double>(b.integers[i]), comparison);
        } else {
            same = sameNumber(a.reals[i], b.reals[i], comparison);
        }
    }
    if (same) return;
    ++*differing;
    auto shown = [&](const Elements &e, bool undefined) {
        if (undefined) return std::string("undefined");
        if (as == ReadAs::Texts) return "'" + e.texts[i] + "'";
        return as == ReadAs::Integers ? std::to_string(e.integers[i]) : shortest(e.reals[i]);
    };
    // The number stored for an undefined element means nothing, so it must not enter the largest
    // difference.
    if (!undefinedA && !undefinedB && as != ReadAs::Texts) {
        double x = as == ReadAs::Integers ? static_cast<double>(a.integers[i]) : a.reals[i];
        double y = as == ReadAs::Integers ? static_cast<double>(b.integers[i]) : b.reals[i];
        if (!std::isnan(x) && !std::isnan(y)) *largest = std::max(*largest, std::fabs(x - y));
    }
    report->add(kind, where + ": " + twoValues(shown(a, undefinedA), shown(b, undefinedB)));
}

// ---- images ----

std::vector<LONGLONG> imageAxes(fitsfile *file, int *fstat) {
    int naxis = 0;
    fits_get_img_dim(file, &naxis, fstat);
    std::vector<LONGLONG> axes(static_cast<std::size_t>(std::max(naxis, 0)));
    if (naxis > 0) fits_get_img_sizell(file, naxis, axes.data(), fstat);
    return axes;
}

// Turns an index counted from 0 into FITS coordinates counted from 1. For axes 100 x 50 and index
// 250: 250 % 100 + 1 is 51, then 250 / 100 is 2 and 2 % 50 + 1 is 3, which gives "pixel [51, 3]".
// An axis of length 0 would divide by zero, but such an image has no pixels to name.
std::string pixelName(LONGLONG index, const std::vector<LONGLONG> &axes) {
    std::string name = "pixel [";
    for (std::size_t k = 0; k < axes.size(); ++k) {
        name += (k == 0 ? "" : ", ") + std::to_string(index % axes[k] + 1);
        index /= axes[k];
    }
    return name + "]";
}

// `first` counts from 1 over the whole image, as CFITSIO does. Undefined pixels are flagged in
// `undefined` rather than replaced by a special value, which a real pixel might hold too.
void readPixels(fitsfile *file, ReadAs as, LONGLONG first, LONGLONG count, Elements *block,
                int *fstat) {
    // Cleared for each block, so that no flag of the block before remains.
    block->undefined.assign(static_cast<std::size_t>(count), 0);
    int anynul = 0;
    if (as == ReadAs::Integers) {
        block->integers.resize(static_cast<std::size_t>(count));
        fits_read_imgnull(file, TLONGLONG, first, count, block->integers.data(),
                          block->undefined.data(), &anynul, fstat);
    } else {
        block->reals.resize(static_cast<std::size_t>(count));
        fits_read_imgnull(file, TDOUBLE, first, count, block->reals.data(), block->undefined.data(),
                          &anynul, fstat);
    }
}

void compareImages(fitsfile *a, fitsfile *b, const Comparison &comparison, Report *report,
                   int *status) {
    // Shared by the calls below: after a failure the later ones do nothing, and one check is
    // enough for all of them.
    int fstat = 0;
    std::vector<LONGLONG> axes = imageAxes(a, &fstat);
    std::vector<LONGLONG> other = imageAxes(b, &fstat);
    int bitpixA = 0;
    int bitpixB = 0;
    fits_get_img_equivtype(a, &bitpixA, &fstat);
    fits_get_img_equivtype(b, &bitpixB, &fstat);
    if (fstat != 0) {
        fyrFioer(fstat, " ", " ", "Failed to read an image to compare.", status);
        return;
    }
    // Without equal axes a pixel has no certain partner in the other file, so one line tells of
    // the dimensions and no pixels are compared.
    if (axes != other) {
        auto shown = [](const std::vector<LONGLONG> &dims) {
            std::string text;
            for (LONGLONG dim : dims)
                text += (text.empty() ? "" : " x ") + std::to_string(dim);
            return text.empty() ? std::string("none") : text;
        };
        report->line("image dimensions differ: " + twoValues(shown(axes), shown(other)));
        return;
    }
    LONGLONG total = 1;
    for (LONGLONG dim : axes)
        total *= dim;
    // The product of no axes is 1, but an HDU without axes has no pixels.
    if (axes.empty()) total = 0;
    // CFITSIO uncompresses a tile-compressed image into reals, not into
    // 64-bit integers.
    bool compressed = isCompressedImage(a) || isCompressedImage(b);
    // One choice for both files, since compareElement needs the two blocks in the same form: a
    // single image of reals makes both be read as reals.
    ReadAs as = bitpixA < 0 || bitpixB < 0 || compressed ? ReadAs::Reals : ReadAs::Integers;
    Elements first;
    Elements second;
    long long differing = 0;
    double largest = 0;
    const std::string kind = "data";
    // For 150000 pixels the blocks start at 1, 65537 and 131073, the last with 18928 pixels.
    for (LONGLONG start = 1; start <= total && fstat == 0; start += BLOCK_ELEMENTS) {
        LONGLONG count = std::min<LONGLONG>(BLOCK_ELEMENTS, total - start + 1);
        readPixels(a, as, start, count, &first, &fstat);
        readPixels(b, as, start, count, &second, &fstat);
        for (std::size_t i = 0; i < static_cast<std::size_t>(count) && fstat == 0; ++i)
            compareElement(first, second, i, as, comparison, kind,
                           pixelName(start - 1 + static_cast<LONGLONG>(i), axes), report,
                           &differing, &largest);
    }
    if (fstat != 0) {
        fyrFioer(fstat, " ", " ", "Failed to read an image to compare.", status);
        return;
    }
    // Before the line below, so that the count of the pixels not shown follows the list it belongs
    // to.
    report->endKind(kind);
    if (differing != 0)
        report->line(std::to_string(differing) + " of " + std::to_string(total) +
                     " pixels differ (largest difference " + shortest(largest) + ")");
}

// ---- tables ----

struct ColumnFacts {
    std::string name;
    std::string form;
    int typecode = 0; // fits_get_eqcoltype's; negative for variable-length
    LONGLONG repeat = 0;
    LONGLONG width = 0;
};

// The keyword's text value in the current HDU, or an empty string when it cannot be read. A
// missing keyword is no error here: the status is local, and the mark lets the messages of this
// call be taken off CFITSIO's error stack while older ones stay.
std::string keywordOf(fitsfile *file, const std::string &keyword) {
    char value[FLEN_VALUE] = "";
    int fstat = 0;
    fits_write_errmark();
    fits_read_key_str(file, keyword.c_str(), value, nullptr, &fstat);
    fits_clear_errmark();
    return fstat == 0 ? std::string(env::withoutTrailingBlanks(value)) : "";
}

// The type is the one the values have after scaling: an integer column with a fractional TSCALn
// counts as reals. `form` keeps TFORMn as written, for the report. After a failure the last entry
// may be incomplete, so look at *fstat before using the result.
std::vector<ColumnFacts> columnFacts(fitsfile *file, int *fstat) {
    int ncols = 0;
    fits_get_num_cols(file, &ncols, fstat);
    std::vector<ColumnFacts> columns;
    for (int icol = 1; icol <= ncols && *fstat == 0; ++icol) {
        ColumnFacts column;
        column.name = keywordOf(file, "TTYPE" + std::to_string(icol));
        column.form = keywordOf(file, "TFORM" + std::to_string(icol));
        fits_get_eqcoltypell(file, icol, &column.typecode, &column.repeat, &column.width, fstat);
        columns.push_back(column);
    }
    return columns;
}

// Elements of a cell of a column: strings count as one element each.
LONGLONG elementsPerRow(const ColumnFacts &column) {
    // A string column's repeat counts characters: 60 of them with a width of 10 are 6 strings.
    if (std::abs(column.typecode) == TSTRING)
        return column.width > 0 ? std::max<LONGLONG>(1, column.repeat / column.width) : 1;
    // The real and the imaginary part count as an element each, so 3 complex numbers are 6.
    LONGLONG parts =
        std::abs(column.typecode) == TCOMPLEX || std::abs(column.typecode) == TDBLCOMPLEX ? 2 : 1;
    return column.repeat * parts;
}

// The elements of `count` rows from `first` of column `icol` (fixed-size
// cells), or of row `first` alone with `elements` elements
// (variable-length).
void readCells(fitsfile *file, int icol, const ColumnFacts &column, LONGLONG first,
               LONGLONG elements, Elements *block, int *fstat) {
    ReadAs as = readAs(column.typecode);
    auto n = static_cast<std::size_t>(elements);
    block->undefined.assign(n, 0);
    int anynul = 0;
    int type = std::abs(column.typecode);
    if (as == ReadAs::Texts) {
        // A variable-length cell of characters is one string, as long as the cell; a fixed-size
        // column has a string for each of the n elements. The extra character is for the
        // terminating null.
        LONGLONG width = column.typecode < 0 ? std::max<LONGLONG>(elements, 1) : column.width;
        std::vector<std::string> storage(column.typecode < 0 ? 1 : n,
                                         std::string(static_cast<std::size_t>(width) + 1, '\0'));
        // The pointers lead into `storage`, which must not grow or shrink before the strings are
        // copied out of it.
        std::vector<char *> pointers;
        for (std::string &text : storage)
            pointers.push_back(text.data());
        fits_read_col_str(file, icol, first, 1, static_cast<LONGLONG>(pointers.size()),
                          const_cast<char *>(""), pointers.data(), &anynul, fstat);
        block->texts.clear();
        // Trailing blanks are padding, so "AB" and "AB  " come out equal.
        for (const std::string &text : storage)
            block->texts.emplace_back(env::withoutTrailingBlanks(text.c_str()));
        // Resized to one flag for each text, as n counts characters in a variable-length cell.
        // Texts are never flagged undefined.
        block->undefined.assign(block->texts.size(), 0);
    } else if (type == TLOGICAL || type == TBIT) {
        // Logicals and bits as 0 and 1 (a logical's undefined flagged);
        // bits a row at a time, as CFITSIO reads them.
        std::vector<char> flags(n, 0);
        if (type == TLOGICAL) {
            fits_read_colnull(file, TLOGICAL, icol, first, 1, elements, flags.data(),
                              block->undefined.data(), &anynul, fstat);
        } else {
            LONGLONG perRow = std::max<LONGLONG>(column.repeat, 1);
            for (LONGLONG done = 0; done < elements && *fstat == 0; done += perRow)
                fits_read_col_bit(file, icol, first + done / perRow, 1, perRow, flags.data() + done,
                                  fstat);
        }
        // Widened to integers, so that compareElement handles logicals and bits like any other
        // whole numbers.
        block->integers.assign(flags.begin(), flags.end());
    } else if (as == ReadAs::Integers) {
        block->integers.resize(n);
        fits_read_colnull(file, TLONGLONG, icol, first, 1, elements, block->integers.data(),
                          block->undefined.data(), &anynul, fstat);
    } else {
        block->reals.resize(n);
        bool complex = type == TCOMPLEX || type == TDBLCOMPLEX;
        // CFITSIO counts complex numbers, while `elements` counts their parts, hence the half. The
        // parts lie in `reals` in turn, real before imaginary, and are compared one by one.
        fits_read_colnull(file, complex ? TDBLCOMPLEX : TDOUBLE, icol, first, 1,
                          complex ? elements / 2 : elements, block->reals.data(),
                          block->undefined.data(), &anynul, fstat);
    }
}

// `element` counts from 0 and is shown from 1; a cell with a single element is named by its row
// alone.
std::string cellName(const ColumnFacts &column, LONGLONG row, LONGLONG element, LONGLONG perRow) {
    std::string name = "column " + column.name + ", row " + std::to_string(row);
    if (perRow > 1) name += ", element " + std::to_string(element + 1);
    return name;
}

// Compares column `icol` over the first `nrow` rows, a block at a time. `column` describes it in a
// and is used to read b as well, so the caller must first make sure that the two columns are
// comparable.
void compareColumn(fitsfile *a, fitsfile *b, int icol, const ColumnFacts &column, LONGLONG nrow,
                   const Comparison &comparison, Report *report, int *fstat) {
    ReadAs as = readAs(column.typecode);
    const std::string kind = "column " + column.name;
    Elements first;
    Elements second;
    long long differing = 0;
    long long rowsDiffering = 0;
    double largest = 0;
    // 0 marks a variable-length column, read one row at a time because each row has a length of
    // its own. The lower limit of 1 keeps a fixed-size column from being taken for one.
    LONGLONG perRow = column.typecode < 0 ? 0 : std::max<LONGLONG>(elementsPerRow(column), 1);
    LONGLONG rowsPerBlock = perRow == 0 ? 1 : std::max<LONGLONG>(1, BLOCK_ELEMENTS / perRow);
    for (LONGLONG row = 1; row <= nrow && *fstat == 0; row += rowsPerBlock) {
        LONGLONG rows = std::min(rowsPerBlock, nrow - row + 1);
        LONGLONG elements = perRow * rows;
        if (perRow == 0) {
            LONGLONG lengthA = 0;
            LONGLONG lengthB = 0;
            LONGLONG offset = 0;
            fits_read_descriptll(a, icol, row, &lengthA, &offset, fstat);
            fits_read_descriptll(b, icol, row, &lengthB, &offset, fstat);
            // Cells of different lengths count as one difference and one differing row; their
            // elements are not compared.
            if (lengthA != lengthB) {
                ++rowsDiffering;
                report->add(kind, cellName(column, row, 0, 1) + " has different lengths: " +
                                      twoValues(std::to_string(lengthA), std::to_string(lengthB)));
                continue;
            }
            elements = lengthA;
            // The descriptor gives the number of complex numbers, the loop below needs that of
            // their parts.
            if (std::abs(column.typecode) == TCOMPLEX || std::abs(column.typecode) == TDBLCOMPLEX)
                elements *= 2;
            if (elements == 0) continue;
        }
        readCells(a, icol, column, row, elements, &first, fstat);
        readCells(b, icol, column, row, elements, &second, fstat);
        // For strings the number of elements read is asked of the block: a variable-length cell of
        // 20 characters gives one text.
        std::size_t count =
            as == ReadAs::Texts ? first.texts.size() : static_cast<std::size_t>(elements);
        LONGLONG cellElements = perRow == 0 ? static_cast<LONGLONG>(count) : perRow;
        LONGLONG lastRow = 0;
        for (std::size_t i = 0; i < count && *fstat == 0; ++i) {
            // With 3 elements a row and a block that starts at row 1, i = 7 lies in row 1 + 7 / 3
            // = 3 and is its element 7 % 3 + 1 = 2.
            LONGLONG cellRow = row + static_cast<LONGLONG>(i) / cellElements;
            long long before = differing;
            compareElement(
                first, second, i, as, comparison, kind,
                cellName(column, cellRow, static_cast<LONGLONG>(i) % cellElements, cellElements),
                report, &differing, &largest);
            // compareElement tells of a difference only through the count. lastRow lets a row with
            // several differing elements count once; it can start anew with each block because no
            // row is split between two.
            if (differing != before && cellRow != lastRow) {
                ++rowsDiffering;
                lastRow = cellRow;
            }
        }
    }
    report->endKind(kind);
    if (rowsDiffering != 0) {
        std::string text = "column " + column.name + ": " + std::to_string(rowsDiffering) + " of " +
                           std::to_string(nrow) + " rows differ";
        // Rows that differ only in length leave `differing` at 0, and then there is no largest
        // difference to give.
        if (as != ReadAs::Texts && differing != 0)
            text += " (largest difference " + shortest(largest) + ")";
        report->line(text);
    }
}

// Pairs the columns by position, not by name: a column inserted in one file is compared with
// whatever stands at its place in the other. Columns and rows beyond the smaller table are told of
// by the counts only.
void compareTables(fitsfile *a, fitsfile *b, const Comparison &comparison, Report *report,
                   int *status) {
    int fstat = 0;
    std::vector<ColumnFacts> first = columnFacts(a, &fstat);
    std::vector<ColumnFacts> second = columnFacts(b, &fstat);
    LONGLONG rowsA = 0;
    LONGLONG rowsB = 0;
    fits_get_num_rowsll(a, &rowsA, &fstat);
    fits_get_num_rowsll(b, &rowsB, &fstat);
    if (fstat != 0) {
        fyrFioer(fstat, " ", " ", "Failed to read a table to compare.", status);
        return;
    }
    if (first.size() != second.size())
        report->line("numbers of columns differ: " +
                     twoValues(std::to_string(first.size()), std::to_string(second.size())));
    if (rowsA != rowsB)
        report->line(
            "numbers of rows differ: " + twoValues(std::to_string(rowsA), std::to_string(rowsB)) +
            "; the first " + std::to_string(std::min(rowsA, rowsB)) + " are compared");
    for (std::size_t i = 0; i < std::min(first.size(), second.size()) && fstat == 0; ++i) {
        const ColumnFacts &x = first[i];
        const ColumnFacts &y = second[i];
        std::string number = std::to_string(i + 1);
        if (x.name != y.name)
            report->line("column " + number + " has different names: " + twoValues(x.name, y.name));
        // Both columns must be read in the same form, be both fixed-size or both variable-length,
        // and have the same number of elements, or the two blocks would not match one to one.
        // TFORMn need not agree: 1I and 1J are both one integer a row, so their values are
        // compared although the formats are reported.
        bool comparable = readAs(x.typecode) == readAs(y.typecode) &&
                          (x.typecode < 0) == (y.typecode < 0) &&
                          elementsPerRow(x) == elementsPerRow(y);
        if (x.form != y.form)
            report->line("column " + number + " (" + x.name +
                         ") has different formats: " + twoValues(x.form, y.form) +
                         (comparable ? "" : "; its values are not compared"));
        if (comparable)
            compareColumn(a, b, static_cast<int>(i) + 1, x, std::min(rowsA, rowsB), comparison,
                          report, &fstat);
    }
    if (fstat != 0) fyrFioer(fstat, " ", " ", "Failed to read a table to compare.", status);
}

std::string hduTitle(fitsfile *file) {
    std::string kind = hduKind(file);
    std::string extname = keywordOf(file, "EXTNAME");
    return extname.empty() ? kind : kind + " " + extname;
}

} // namespace

// For each HDU that both files have, the headers are compared first and then, if the types agree,
// the data. Returns whether a difference was found, even when *status is set and the comparison is
// incomplete, so the caller must look at *status too. Both files are left at the last HDU moved
// to.
bool compareFiles(fitsfile *a, fitsfile *b, const std::string &nameA, const std::string &nameB,
                  const Comparison &comparison, int *status) {
    Report report(comparison.shown);
    std::printf("fyrdiff: a: %s\n         b: %s\n", nameA.c_str(), nameB.c_str());
    int hdusA = fyrHduCount(a);
    int hdusB = fyrHduCount(b);
    if (hdusA != hdusB)
        report.line("numbers of HDUs differ: " +
                    twoValues(std::to_string(hdusA), std::to_string(hdusB)));
    for (int hdu = 1; hdu <= std::min(hdusA, hdusB) && *status == 0; ++hdu) {
        int hdutype = 0;
        int fstat = 0;
        fyrMoveToHdu(a, hdu, &hdutype, &fstat);
        fyrMoveToHdu(b, hdu, &hdutype, &fstat);
        if (fstat != 0) {
            fyrFioer(fstat, " ", " ", "Failed to move to an HDU to compare.", status);
            break;
        }
        std::string kindA = hduKind(a);
        std::string kindB = hduKind(b);
        // The title takes its name from a; a different EXTNAME in b shows among the header
        // differences.
        report.beginHdu(hdu, hduTitle(a));
        compareHeaders(a, b, comparison, &report, status);
        if (kindA != kindB) {
            report.line("HDU types differ: " + twoValues(kindA, kindB));
        } else if (*status == 0 && kindA.find("table") != std::string::npos) {
            compareTables(a, b, comparison, &report, status);
        } else if (*status == 0) {
            compareImages(a, b, comparison, &report, status);
        }
    }
    // Back to the files as a whole, so that a later line would not be put under the last HDU.
    report.beginHdu(0, "");
    // After an error there is no verdict: finding no differences in a part of the files says
    // nothing about the rest.
    if (*status == 0) std::printf(report.any() ? "The files differ.\n" : "No differences found.\n");
    return report.any();
}

} // namespace tools
