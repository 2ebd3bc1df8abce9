// Parsed header cards; see header_cards.h.
#include "header_cards.h"

#include <fyr.h>
#include <fyrenv/errors.h>

#include "strings/string_views.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tools {

// Splits header cards into keyword, value and comment, and prints the chosen ones as text, CSV or
// JSON. CardListing walks the current HDU card by card, reading from the file or from the image
// header that imageHeader builds for a compressed image. Text output keeps each card as it stands;
// for the other forms a long string's CONTINUE cards are first folded into one Card, whose value
// is then typed by cardValue or taken from the joined characters. The constructor and destructor
// print what surrounds the records, so one object must span all HDUs of a listing.
struct CardListing::Card {
    std::string keyword;
    std::string value; // the value text as CFITSIO parses it; empty: none
    std::string comment;
    std::string text; // the card as it stands
    bool joined = false;
    std::string characters; // joined: the characters of a long string
};

namespace {

constexpr char CONTINUED[] = "CONTINUE";

// CFITSIO's own parse of a card. A card it cannot parse keeps its keyword
// and has its text after the keyword as comment; CFITSIO's messages about
// it are dropped.
CardListing::Card parsed(const char *card) {
    char keyword[FLEN_KEYWORD] = "";
    char value[FLEN_VALUE] = "";
    char comment[FLEN_COMMENT] = "";
    int length = 0;
    int fstat = 0;
    // The mark confines the later clearing to messages of this parse; those already on CFITSIO's
    // stack stay there.
    fits_write_errmark();
    fits_get_keyname(const_cast<char *>(card), keyword, &length, &fstat);
    fits_parse_value(const_cast<char *>(card), value, comment, &fstat);
    // A failed parse may leave a partial value, so it is emptied and cardValue then sees a card
    // without a value. The first 8 characters are the keyword field.
    if (fstat != 0) {
        value[0] = '\0';
        std::snprintf(comment, sizeof comment, "%s", std::strlen(card) > 8 ? card + 8 : "");
    }
    fits_clear_errmark();
    return {keyword, value, comment, card, false, ""};
}

// The value and comment of a CONTINUE card, parsed as a value card of
// another keyword (its value starts where a value card's does; CFITSIO
// reads a card of keyword CONTINUE as commentary).
CardListing::Card continuation(const char *card) {
    // "PIECE   = " is 10 characters, as long as the "CONTINUE  " it replaces, so the quoted piece
    // stays in its column and the card does not grow.
    std::string asValueCard = "PIECE   = " + std::string(std::strlen(card) > 10 ? card + 10 : "");
    return parsed(asValueCard.c_str());
}

std::string fileName(fitsfile *file) {
    char name[FLEN_FILENAME] = "";
    int fstat = 0;
    fits_file_name(file, name, &fstat);
    return name;
}

// The characters of a quoted FITS string: its quotes off, '' undone.
std::string unquoted(const std::string &text) {
    std::string characters;
    // Starts after the opening quote and stops before the closing one, so text[i + 1] is always
    // within the string.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        characters += text[i];
        if (text[i] == '\'' && text[i + 1] == '\'') ++i;
    }
    return characters;
}

bool isQuoted(const std::string &text) {
    return text.size() >= 2 && text.front() == '\'' && text.back() == '\'';
}

// A string value ending in "&" that the next card may continue.
bool continues(const std::string &value) {
    if (!isQuoted(value)) return false;
    const std::string characters = unquoted(value);
    // Blanks after the "&" do not count: 'abc&  ' continues, while 'abc' and an all-blank string
    // do not.
    std::string_view used = env::withoutTrailingBlanks(characters);
    return !used.empty() && used.back() == '&';
}

// A JSON integer beyond what a signed 64-bit integer holds.
bool beyond64Bits(const std::string &integer) {
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    char *end = nullptr;
    (void)std::strtoll(integer.c_str(), &end, 10);
    return errno == ERANGE;
}

// Text that jsonNumber rejects stays a string, unchanged. An integer too large for 64 bits, such
// as 9223372036854775808, becomes a string of its digits; reals skip that check.
Value numberValue(const std::string &text, bool integer) {
    std::string json;
    if (!jsonNumber(std::string(env::withoutTrailingBlanks(text)), &json))
        return Value(Value::Kind::String, text);
    if (integer && beyond64Bits(json)) return Value(Value::Kind::String, json);
    return Value(Value::Kind::Number, json);
}

// "(1.5, -2)" as a pair; a string as it is when a part is no number.
Value complexValue(const std::string &text) {
    std::size_t comma = text.find(',');
    if (text.size() < 2 || text.front() != '(' || text.back() != ')' || comma == std::string::npos)
        return Value(Value::Kind::String, text);
    // Takes the characters from `from` up to but not including `to`, without outer blanks. In
    // "(1.5, -2)" the comma is at 4 and the size is 9, so the parts are 1 to 4, "1.5", and 5 to 8,
    // "-2".
    auto part = [&](std::size_t from, std::size_t to) {
        std::string_view piece(text.data() + from, to - from);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        return std::string(env::withoutTrailingBlanks(piece));
    };
    Value pair{Value::Kind::Pair};
    if (!jsonNumber(part(1, comma), &pair.text) ||
        !jsonNumber(part(comma + 1, text.size() - 1), &pair.second))
        return Value(Value::Kind::String, text);
    return pair;
}

} // namespace

CardParts cardParts(const char *card) {
    CardListing::Card whole = parsed(card);
    return {whole.keyword, whole.value, whole.comment};
}

bool isCompressedImage(fitsfile *file) {
    int fstat = 0;
    // A failed query counts as not compressed, so callers need no status for it.
    return fits_is_compressed_image(file, &fstat) != 0 && fstat == 0;
}

bool imageHeader(fitsfile *file, std::vector<std::string> *cards, int *status) {
    if (*status != 0) return false;
    char *text = nullptr;
    int nkeys = 0;
    int fstat = 0;
    // CFITSIO allocates `text` as one run of 80-character cards without separators; it is released
    // below, after the cards are copied out.
    fits_convert_hdr2str(file, 0, nullptr, 0, &text, &nkeys, &fstat);
    if (fstat != 0) {
        fyrFioer(fstat, " ", " ", "Failed to read the image header of a compressed image.", status);
        return false;
    }
    // Cleared only once the conversion has succeeded, so a failure leaves the caller's list as it
    // was.
    cards->clear();
    std::string_view all(text);
    for (std::size_t at = 0; at + 80 <= all.size(); at += 80) {
        std::string_view card = env::withoutTrailingBlanks(all.substr(at, 80));
        if (card == "END") break;
        cards->emplace_back(card);
    }
    fits_free_memory(text, &fstat);
    return true;
}

Value cardValue(const std::string &text) {
    if (text.empty()) return {};
    // Quoted text is settled first, so '12' stays a string and is not typed as a number.
    if (isQuoted(text))
        return Value(Value::Kind::String, std::string(env::withoutTrailingBlanks(unquoted(text))));
    char type = '\0';
    int fstat = 0;
    fits_write_errmark();
    fits_get_keytype(const_cast<char *>(text.c_str()), &type, &fstat);
    fits_clear_errmark();
    if (fstat != 0) return Value(Value::Kind::String, text);
    switch (type) {
    case 'L':
        return Value(Value::Kind::Logical, text == "T" ? "true" : "false");
    case 'I':
        return numberValue(text, true);
    case 'F':
        return numberValue(text, false);
    case 'X':
        return complexValue(text);
    }
    return Value(Value::Kind::String, text);
}

CardListing::CardListing(Format format, std::vector<std::string> keywords, bool imageHeaders)
    : format_(format), keywords_(std::move(keywords)), imageHeaders_(imageHeaders) {
    if (format_ == Format::Csv) std::printf("file,hdu,keyword,value,comment\n");
    if (format_ == Format::Json) std::printf("[");
}

CardListing::~CardListing() {
    // With no card written this completes "[]"; otherwise the bracket goes on a line of its own
    // after the last object.
    if (format_ == Format::Json) std::printf("%s]\n", anyCard_ ? "\n" : "");
}

// No templates means every card is chosen; otherwise one match is enough, exact or by wildcard.
bool CardListing::chosen(const char *keyword) const {
    if (keywords_.empty()) return true;
    for (const std::string &templt : keywords_) {
        int match = 0;
        int exact = 0;
        fits_compare_str(const_cast<char *>(templt.c_str()), const_cast<char *>(keyword), CASEINSEN,
                         &match, &exact);
        if (match != 0) return true;
    }
    return false;
}

void CardListing::write(const std::string &file, int hdu, const Card &card) {
    if (format_ == Format::Text) {
        // A status of its own, so that a failure to show one card does not reach the caller's.
        int shown = 0;
        outputMessage("", card.text.c_str(), &shown);
        return;
    }
    // Joined characters have lost their quotes already and card.value holds only the last piece,
    // so they bypass cardValue, which could type a string like 12 as a number.
    Value value = card.joined ? Value{Value::Kind::String,
                                      std::string(env::withoutTrailingBlanks(card.characters))}
                              : cardValue(card.value);
    if (format_ == Format::Csv) {
        std::printf("%s,%d,%s,%s,%s\n", csvField(file).c_str(), hdu, csvField(card.keyword).c_str(),
                    csvValue(value).c_str(), csvField(card.comment).c_str());
    } else {
        // The comma precedes every object but the first, across HDUs and files alike, so none
        // trails at the end.
        std::printf("%s\n {\"file\": %s, \"hdu\": %d, \"keyword\": %s, \"value\": %s, "
                    "\"comment\": %s}",
                    anyCard_ ? "," : "", jsonString(file).c_str(), hdu,
                    jsonString(card.keyword).c_str(), jsonValue(value).c_str(),
                    jsonString(card.comment).c_str());
    }
    anyCard_ = true;
}

bool CardListing::listCurrentHdu(fitsfile *file, int *status) {
    if (*status != 0) return false;
    int hdu = 0;
    fits_get_hdu_num(file, &hdu);
    std::string name = fileName(file);
    int fstat = 0;
    int ncards = 0;
    fits_get_hdrspace(file, &ncards, nullptr, &fstat);
    if (fstat != 0) {
        fyrFioer(fstat, " ", "FTGHSP", "Error obtaining the number of header Cards.", status);
        return false;
    }
    bool compressed = isCompressedImage(file);
    std::vector<std::string> presented;
    if (compressed && imageHeaders_ && !imageHeader(file, &presented, status)) return false;
    // From here a non-empty `presented` is both the source of the cards and their count.
    if (!presented.empty()) ncards = static_cast<int>(presented.size());
    if (format_ == Format::Text) {
        setTokenInt("I", hdu);
        setToken("P", name.c_str());
        const char *line = !compressed     ? "# HDU ^I in ^P:"
                           : imageHeaders_ ? "# HDU ^I in ^P (a tile-compressed image stored as "
                                             "a binary table), its image header:"
                                           : "# HDU ^I in ^P (a tile-compressed image stored as "
                                             "a binary table):";
        outputMessage(" ", line, status);
    }
    // Reads card `icard`, counted from 1, and its keyword. On failure it resets the shared fstat,
    // since CFITSIO calls do nothing while it is set; one unreadable card is thus skipped and the
    // rest still listed.
    auto readCard = [&](int icard, char *card, char *keyword) {
        int length = 0;
        if (presented.empty()) {
            fits_read_record(file, icard, card, &fstat);
        } else {
            std::snprintf(card, FLEN_CARD, "%s",
                          presented[static_cast<std::size_t>(icard - 1)].c_str());
        }
        fits_get_keyname(card, keyword, &length, &fstat);
        bool read = fstat == 0;
        if (!read) {
            fstat = 0;
            fits_clear_errmsg();
        }
        return read;
    };
    for (int icard = 1; icard <= ncards; ++icard) {
        char card[FLEN_CARD] = "";
        char keyword[FLEN_KEYWORD] = "";
        if (!readCard(icard, card, keyword)) continue;
        // Text is not joined: each CONTINUE card is matched by its own keyword and shown as it
        // stands.
        if (format_ == Format::Text) {
            if (chosen(keyword)) write(name, hdu, parsed(card));
            continue;
        }
        Card whole = parsed(card);
        // A long string takes its continuations whether chosen or not, so
        // that they are never listed as cards of their own.
        while (continues(whole.value) && icard < ncards) {
            char next[FLEN_CARD] = "";
            char nextKeyword[FLEN_KEYWORD] = "";
            // Without a usable continuation the string is left unjoined, and its final "&" stays
            // as part of the value.
            if (!readCard(icard + 1, next, nextKeyword) || std::strcmp(nextKeyword, CONTINUED) != 0)
                break;
            Card piece = continuation(next);
            if (!isQuoted(piece.value)) break;
            if (!whole.joined) whole.characters = unquoted(whole.value);
            whole.joined = true;
            // Drops the "&" and any blanks after it. The loop condition has just found that "&" in
            // the latest piece, so there is a character to remove. 'abc&', 'def&', 'ghi' grow as
            // "abc&", "abcdef&", "abcdefghi".
            whole.characters.resize(env::withoutTrailingBlanks(whole.characters).size() - 1);
            whole.characters += unquoted(piece.value);
            // The loop condition must test the newest piece, which decides whether yet another
            // card follows.
            whole.value = piece.value;
            if (!whole.comment.empty() && !piece.comment.empty()) whole.comment += ' ';
            whole.comment += piece.comment;
            // Advances only past a card that was joined; one that ended the loop is still listed
            // on its own.
            ++icard;
        }
        if (chosen(keyword)) write(name, hdu, whole);
    }
    if (format_ == Format::Text) outputBlank(status);
    return *status == 0;
}

} // namespace tools
