// long_string.h: the card count of a long string is that of the cards
// fits_write_key_longstr writes; a value it can write reads back whole,
// up to the densest quotes allowed; denser ones are refused.
#include "header_test.h"
#include "long_string.h"

using hdrtest::Cards;
using hdrtest::headerCards;

namespace {

const std::string COMMENTS[] = {"Identifiers of direct parents for 123rd ancesto",
                                "Path of the 1st parent", ""};

std::string mixed(std::size_t length) {
    std::string text;
    while (text.size() < length)
        text += "/data/O'Neill's run" + std::to_string(text.size()) + " & more/";
    text.resize(length);
    return text;
}

// `length` characters after `offset` letters, every 68 of which hold
// `quotes` quotes.
std::string crowded(std::size_t offset, std::size_t length, int quotes) {
    std::string period = std::string(static_cast<std::size_t>(quotes), '\'') +
                         std::string(68 - static_cast<std::size_t>(quotes), 'b');
    std::string text(offset, 'a');
    while (text.size() < offset + length)
        text += period;
    text.resize(offset + length);
    return text;
}

// The value CFITSIO reads back, and the cards fits_write_key_longstr added.
struct Written {
    std::string value;
    int cards;
};

Written writeAndRead(const std::string &value, const std::string &comment) {
    fitsfile *file = nullptr;
    int fstat = 0;
    int before = 0;
    int after = 0;
    char *read = nullptr;
    fits_create_file(&file, "mem://", &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    fits_get_hdrspace(file, &before, nullptr, &fstat);
    fits_write_key_longstr(file, "PRVI123", value.c_str(), comment.c_str(), &fstat);
    fits_get_hdrspace(file, &after, nullptr, &fstat);
    fits_read_key_longstr(file, "PRVI123", &read, nullptr, &fstat);
    Written written{read != nullptr ? read : "(none)", after - before};
    fits_free_memory(read, &fstat);
    fits_close_file(file, &fstat);
    EXPECT_EQ(fstat, 0);
    return written;
}

class LongString : public hdrtest::HeaderTest {};

TEST_F(LongString, TheCountIsCfitsiosAndEveryWritableValueReadsBackWhole) {
    std::vector<std::string> values = {"",
                                       "abc",
                                       std::string(68, 'a'),
                                       std::string(69, 'a'),
                                       std::string(136, 'a'),
                                       std::string(137, 'a'),
                                       mixed(90),
                                       mixed(1000),
                                       "R&D&",
                                       std::string(52, 'q') + std::string(8, '\''),
                                       std::string(67, 'a') + "'" + std::string(10, 'b'),
                                       std::string(67, 'a') + std::string(19, 'b')};
    for (std::size_t offset : {0, 1, 17, 35, 67})
        for (std::size_t length : {33, 68, 69, 100, 137, 300})
            values.push_back(crowded(offset, length, fyr::MOST_QUOTES));
    for (const std::string &value : values) {
        for (const std::string &comment : COMMENTS) {
            SCOPED_TRACE(value + " / " + comment);
            ASSERT_TRUE(fyr::longStringWritable(value));
            Written written = writeAndRead(value, comment);
            EXPECT_EQ(written.value, value);
            EXPECT_EQ(fyr::longStringCards("PRVI123", value, comment), written.cards);
        }
    }
    EXPECT_TRUE(hdrtest::queuedFitsioMessages().empty());
}

// Past MOST_QUOTES in 68 characters CFITSIO writes CONTINUE cards without
// end (68 quotes) or a value that reads back otherwise: never given to it.
TEST_F(LongString, ValuesDenseWithQuotesAreNotWritable) {
    for (const std::string &value :
         {crowded(0, 100, fyr::MOST_QUOTES + 1), crowded(40, 200, fyr::MOST_QUOTES + 1),
          std::string(68, '\''), std::string(100, '\''),
          std::string(30, 'a') + std::string(60, '\'')}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(fyr::longStringWritable(value));
    }
}

} // namespace
