// String keywords whose value may take more than one card; see
// long_string.h.
#include "long_string.h"

#include <string>

namespace fyr {

namespace {

// Columns between the quotes of one card's value (12 to 79).
constexpr std::size_t PART_COLUMNS = 68;
// The columns of a card that a last part and its comment share, beside
// the quotes and " / ".
constexpr std::size_t LAST_CARD_COLUMNS = 65;
// The columns of the last part when it gives way to its comment.
constexpr std::size_t LAST_PART_COLUMNS = 16;
// The shortest text between the quotes of the keyword's own card.
constexpr std::size_t SHORTEST_QUOTED = 8;

std::size_t columnsOf(char c) {
    return c == '\'' ? 2 : 1;
}

std::size_t columnsOf(std::string_view part) {
    std::size_t columns = 0;
    for (char c : part)
        columns += columnsOf(c);
    return columns;
}

// The parts of `value`, one per card: each but the last fills its card up
// to the '&' that continues it. The last part of a continued value leaves
// room for the whole comment behind it, as CFITSIO's writer does: when the
// two do not fit, the last LAST_PART_COLUMNS go on a card of their own.
std::vector<std::string_view> partsOf(std::string_view value, std::size_t commentLength) {
    std::vector<std::string_view> parts;
    do {
        std::size_t count = 0;
        std::size_t columns = 0;
        while (count < value.size() && columns + columnsOf(value[count]) <= PART_COLUMNS)
            columns += columnsOf(value[count++]);
        if (count < value.size()) {
            while (columns > PART_COLUMNS - 1)
                columns -= columnsOf(value[--count]);
        }
        parts.push_back(value.substr(0, count));
        value.remove_prefix(count);
    } while (!value.empty());
    std::string_view last = parts.back();
    if (parts.size() > 1 && commentLength > 0 &&
        columnsOf(last) + commentLength > LAST_CARD_COLUMNS) {
        std::size_t start = last.size();
        std::size_t columns = 0;
        while (start > 0 && columns + columnsOf(last[start - 1]) <= LAST_PART_COLUMNS)
            columns += columnsOf(last[--start]);
        parts.back() = last.substr(0, start);
        parts.push_back(last.substr(start));
    }
    return parts;
}

// A part between quotes, its quotes doubled and '&' behind a continued one.
std::string quoted(std::string_view part, bool continued, bool first) {
    std::string text = "'";
    for (char c : part)
        text.append(columnsOf(c), c);
    if (continued) text += '&';
    if (first && text.size() < SHORTEST_QUOTED + 1) text.resize(SHORTEST_QUOTED + 1, ' ');
    return text + "'";
}

} // namespace

std::vector<Card> longStringCards(std::string_view keyword, std::string_view value,
                                  std::string_view comment, int &fstat) {
    std::vector<std::string_view> parts = partsOf(value, comment.size());
    std::vector<Card> cards;
    const std::string name(keyword);
    const std::string remark(comment);
    for (std::size_t i = 0; i < parts.size() && fstat == FYR__FITSOK; ++i) {
        bool first = i == 0;
        bool last = i + 1 == parts.size();
        std::string text = quoted(parts[i], !last, first);
        char made[FLEN_CARD] = "";
        fits_make_key(first ? name.c_str() : "CONTINUE", text.data(),
                      first || last ? remark.c_str() : "", made, &fstat);
        Card card(made);
        // A CONTINUE card has no value indicator: blanks in columns 9-10.
        if (!first) card.data()[8] = ' ';
        cards.push_back(card);
    }
    return cards;
}

void writeLongString(fitsfile *file, std::string_view keyword, std::string_view value,
                     std::string_view comment, int &fstat) {
    for (const Card &card : longStringCards(keyword, value, comment, fstat))
        fits_write_record(file, card.c_str(), &fstat);
}

} // namespace fyr
