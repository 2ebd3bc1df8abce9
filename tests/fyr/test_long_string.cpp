// long_string.h against CFITSIO's fits_write_key_longstr, kept here as the
// reference: on values without quotes, of every length around the card
// limits and with comments of every length that matters, the cards are
// the same card for card; values with quotes, which CFITSIO's writer
// splits wrongly, read back whole through CFITSIO's reader and astropy.
#include "header_test.h"
#include "internal/long_string.h"

#include <sstream>

using hdrtest::Cards;
using hdrtest::headerCards;

namespace {

const std::string COMMENTS[] = {"Identifiers of direct parents for 123rd ancesto",
                                "Path of the 1st parent", "x", ""};

// `length` characters of a path with blanks and '&', and `quote` in every
// tenth place (none beside a blank).
std::string pathOf(std::size_t length, char quote = 'q') {
    std::string text;
    while (text.size() < length)
        text += "/data/run" + std::to_string(text.size()) + " & more/";
    text.resize(length);
    for (std::size_t i = 8; i < text.size(); i += 10)
        if (text[i] != ' ' && (i + 1 == text.size() || text[i + 1] != ' ')) text[i] = quote;
    return text;
}

// astropy reads a quote (written twice) before a blank as the end of the
// string, undoes doubled quotes a second time once CONTINUE cards are
// joined, and misreads longer values with quotes, whoever wrote the cards:
// those are read back by CFITSIO alone.
bool astropyReads(const std::string &value) {
    return value.find("''") == std::string::npos && value.find("' ") == std::string::npos &&
           value.size() <= 100;
}

Cards cardsOf(const std::vector<fyr::Card> &made) {
    Cards cards;
    for (const fyr::Card &card : made)
        cards.emplace_back(card.whole());
    return cards;
}

// The cards that `write` adds to a new header in memory.
template <class Write> Cards cardsWritten(Write write) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, "mem://", &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    std::size_t before = headerCards(file).size();
    write(file, fstat);
    Cards cards = headerCards(file);
    fits_close_file(file, &fstat);
    EXPECT_EQ(fstat, 0);
    return Cards(cards.begin() + static_cast<long>(before), cards.end());
}

class LongString : public hdrtest::HeaderTest {};

TEST_F(LongString, CardsAreCfitsiosOwnForValuesWithoutQuotes) {
    std::vector<std::string> values;
    for (std::size_t length : {0,   1,   7,   8,   20,  67,  68,  69,  84,  85,  86,  100,
                               117, 118, 135, 136, 137, 150, 152, 153, 200, 300, 1000})
        values.push_back(pathOf(length));
    values.push_back("R&D&");
    for (const std::string &value : values) {
        for (const std::string &comment : COMMENTS) {
            SCOPED_TRACE(value + " / " + comment);
            Cards theirs = cardsWritten([&](fitsfile *file, int &fstat) {
                fits_write_key_longstr(file, "PRVI123", value.c_str(), comment.c_str(), &fstat);
            });
            int fstat = 0;
            Cards ours = cardsOf(fyr::longStringCards("PRVI123", value, comment, fstat));
            EXPECT_EQ(fstat, 0);
            EXPECT_EQ(ours, theirs);
        }
    }
}

TEST_F(LongString, ValuesWithQuotesReadBackWhole) {
    std::vector<std::string> values = {"O'Neill's", std::string(52, 'q') + std::string(8, '\''),
                                       std::string(67, 'a') + "'" + std::string(10, 'b'),
                                       std::string(68, '\''), std::string(100, '\''),
                                       std::string(30, 'a') + std::string(60, '\''),
                                       // Ending in a quote where a card ends: 68 characters in
                                       // the first card, 67 in each CONTINUE card.
                                       std::string(66, 'a') + "'", std::string(67, 'a') + "'",
                                       std::string(133, 'a') + "'", std::string(134, 'a') + "'"};
    for (std::size_t length : {60, 69, 85, 137, 300})
        values.push_back(pathOf(length, '\''));
    std::string path = dir.file("quotes.fits");
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, path.c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    std::vector<std::string> keywords;
    for (const std::string &value : values) {
        for (const std::string &comment : COMMENTS) {
            SCOPED_TRACE(value + " / " + comment);
            keywords.push_back("Q" + std::to_string(keywords.size()));
            int before = 0;
            int after = 0;
            fits_get_hdrspace(file, &before, nullptr, &fstat);
            fyr::writeLongString(file, keywords.back(), value, comment, fstat);
            fits_get_hdrspace(file, &after, nullptr, &fstat);
            int made = 0;
            EXPECT_EQ(static_cast<int>(
                          fyr::longStringCards(keywords.back(), value, comment, made).size()),
                      after - before);
            char *read = nullptr;
            fits_read_key_longstr(file, keywords.back().c_str(), &read, nullptr, &fstat);
            EXPECT_EQ(std::string(read != nullptr ? read : "(none)"), value);
            fits_free_memory(read, &fstat);
        }
    }
    fits_close_file(file, &fstat);
    ASSERT_EQ(fstat, 0);
    if (fyrtest::haveFitsverify()) {
        EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
    }
    if (!fyrtest::haveAstropy()) GTEST_SKIP() << "astropy (/usr/bin/python3) is missing";
    int rc = 0;
    std::string shown = fyrtest::run(
        std::string("/usr/bin/python3 ") + FYR_HEADER_FIDELITY_SCRIPT + " '" + path + "' 0", &rc);
    ASSERT_EQ(rc, 0) << shown;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        const std::string &value = values[i / std::size(COMMENTS)];
        if (!astropyReads(value)) continue;
        EXPECT_NE(shown.find(keywords[i] + "\t" + value + "\n"), std::string::npos)
            << keywords[i] << " " << value;
    }
}

} // namespace
