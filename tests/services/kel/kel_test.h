// Shared helpers of the Kel object library's tests: cards, channels made
// from them and read back, and the reports left behind.
#ifndef FYR_TESTS_SERVICES_KEL_TEST_H
#define FYR_TESTS_SERVICES_KEL_TEST_H

#include "object_context.h"
#include "support.h"
#include <fyrenv/kel.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace keltest {

// `text` blank padded to a whole 80-column card.
inline std::string card(std::string_view text) {
    std::string padded(text);
    padded.resize(80, ' ');
    return padded;
}

// A FitsChan holding `cards` in order, its first card current.
inline int channelOf(const std::vector<std::string> &cards) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (const std::string &text : cards)
        kelPutFits(fc, text.c_str(), 1, &status);
    kelClear(fc, "Card", &status);
    EXPECT_EQ(status, 0);
    return fc;
}

// Every card of `fc`, in order, each 80 columns; the current card is kept.
inline std::vector<std::string> cardsOf(int fc) {
    int status = 0;
    int current = kelGetCard(fc, &status);
    kelClear(fc, "Card", &status);
    std::vector<std::string> cards;
    char buffer[81];
    while (kelFindFits(fc, "%f", buffer, 1, &status))
        cards.emplace_back(buffer);
    kelSetCard(fc, current, &status);
    EXPECT_EQ(status, 0);
    return cards;
}

// The pending report texts, which are then discarded.
inline std::vector<std::string> takeReports() {
    std::vector<std::string> texts = fyrtest::pendingTexts();
    fyrtest::discardReports();
    return texts;
}

// Each test runs in an object context of its own.
using KelTest = fyrtest::ObjectContextTest;

} // namespace keltest

#endif
