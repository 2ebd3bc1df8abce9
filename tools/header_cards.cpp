// Parsed header cards; see header_cards.h.
#include "header_cards.h"

#include "fyr_routines.h"
#include <fyr.h>
#include <fyrenv/errors.h>

#include <cstdio>
#include <cstring>

namespace tools {

namespace {

struct ParsedCard {
    std::string keyword;
    std::string value;
    std::string comment;
};

// CFITSIO's own parse of a card. A card it cannot parse keeps its keyword
// and has its text after the keyword as comment; CFITSIO's messages about
// it are dropped.
ParsedCard parsed(const char *card) {
    char keyword[FLEN_KEYWORD] = "";
    char value[FLEN_VALUE] = "";
    char comment[FLEN_COMMENT] = "";
    int length = 0;
    int fstat = 0;
    fits_write_errmark();
    fits_get_keyname(const_cast<char *>(card), keyword, &length, &fstat);
    fits_parse_value(const_cast<char *>(card), value, comment, &fstat);
    if (fstat != 0) {
        value[0] = '\0';
        std::snprintf(comment, sizeof comment, "%s", std::strlen(card) > 8 ? card + 8 : "");
    }
    fits_clear_errmark();
    return {keyword, value, comment};
}

std::string fileName(fitsfile *file) {
    char name[FLEN_FILENAME] = "";
    int fstat = 0;
    fits_file_name(file, name, &fstat);
    return name;
}

} // namespace

CardListing::CardListing(Format format, std::vector<std::string> keywords)
    : format_(format), keywords_(std::move(keywords)) {
    if (format_ == Format::Csv) std::printf("file,hdu,keyword,value,comment\n");
    if (format_ == Format::Json) std::printf("[");
}

CardListing::~CardListing() {
    if (format_ == Format::Json) std::printf("%s]\n", anyCard_ ? "\n" : "");
}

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

void CardListing::write(const std::string &file, int hdu, const char *card) {
    if (format_ == Format::Text) {
        int shown = 0;
        outputMessage("", card, &shown);
        return;
    }
    ParsedCard fields = parsed(card);
    if (format_ == Format::Csv) {
        std::printf("%s,%d,%s,%s,%s\n", csvField(file).c_str(), hdu,
                    csvField(fields.keyword).c_str(), csvField(fields.value).c_str(),
                    csvField(fields.comment).c_str());
    } else {
        std::printf("%s\n {\"file\": %s, \"hdu\": %d, \"keyword\": %s, \"value\": %s, "
                    "\"comment\": %s}",
                    anyCard_ ? "," : "", jsonString(file).c_str(), hdu,
                    jsonString(fields.keyword).c_str(), jsonString(fields.value).c_str(),
                    jsonString(fields.comment).c_str());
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
        fyr::fioer(fstat, " ", "FTGHSP", "Error obtaining the number of header Cards.", status);
        return false;
    }
    if (format_ == Format::Text) {
        setTokenInt("I", hdu);
        setToken("P", name.c_str());
        outputMessage(" ", "# HDU ^I in ^P:", status);
    }
    for (int icard = 1; icard <= ncards; ++icard) {
        char card[FLEN_CARD] = "";
        char keyword[FLEN_KEYWORD] = "";
        int length = 0;
        fits_read_record(file, icard, card, &fstat);
        fits_get_keyname(card, keyword, &length, &fstat);
        if (fstat == 0 && chosen(keyword)) write(name, hdu, card);
        if (fstat != 0) {
            fstat = 0;
            fits_clear_errmsg();
        }
    }
    if (format_ == Format::Text) outputBlank(status);
    return *status == 0;
}

} // namespace tools
