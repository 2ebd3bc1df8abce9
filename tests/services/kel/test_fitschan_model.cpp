// The FitsChan's storage against a plain model: long runs of random puts,
// inserts, deletions, moves, finds and purges, from which the channel's cards and
// current card must never drift. The cards lie in one block with a gap that
// follows the edits, so this walks the gap across the whole channel in both
// directions, through growth and through kelRead's removals.
#include "kel_test.h"

#include <algorithm>
#include <random>

namespace {

using keltest::card;
using keltest::cardsOf;

// A valued card whose keyword is `name` (at most 8 characters).
std::string valued(const std::string &name, int value) {
    std::string keyword = name;
    keyword.resize(8, ' ');
    return card(keyword + "= " + std::to_string(value));
}

struct Model {
    std::vector<std::string> cards;
    std::size_t current = 0; // from 0; cards.size() at end of channel
};

class KelFitsChanModel : public ::testing::TestWithParam<unsigned> {};

TEST_P(KelFitsChanModel, RandomEditsKeepCardsAndCurrentCard) {
    std::mt19937 random(GetParam());
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    Model model;
    int made = 0;
    for (int step = 0; step < 3000; ++step) {
        int n = static_cast<int>(model.cards.size());
        switch (random() % 7) {
        case 0:
        case 1: { // append or overwrite at the current card
            std::string text = valued("KEY" + std::to_string(made++ % 10000), 1);
            kelPutFits(fc, text.c_str(), 1, &status);
            if (model.current < model.cards.size()) {
                model.cards[model.current] = text;
            } else {
                model.cards.push_back(text);
            }
            ++model.current;
            break;
        }
        case 2: { // insert before the current card
            std::string text = valued("INS" + std::to_string(made++ % 10000), 2);
            kelPutFits(fc, text.c_str(), 0, &status);
            model.cards.insert(model.cards.begin() + static_cast<long>(model.current), text);
            ++model.current;
            break;
        }
        case 3: // delete the current card
            kelDelFits(fc, &status);
            if (model.current < model.cards.size())
                model.cards.erase(model.cards.begin() + static_cast<long>(model.current));
            break;
        case 4: { // move anywhere, end of channel included
            int index = n == 0 ? 1 : static_cast<int>(random() % static_cast<unsigned>(n + 1)) + 1;
            kelSetCard(fc, index, &status);
            model.current = static_cast<std::size_t>(index - 1);
            break;
        }
        case 5: { // find the next INS card, staying on it
            char found[81];
            bool any = kelFindFits(fc, "INS%d", found, 0, &status) != 0;
            while (model.current < model.cards.size() &&
                   model.cards[model.current].rfind("INS", 0) != 0)
                ++model.current;
            ASSERT_EQ(any, model.current < model.cards.size());
            if (any) {
                EXPECT_EQ(std::string(found), model.cards[model.current]);
            }
            break;
        }
        case 6: { // purge the INS cards and KEY7 from the current card on
            const char *names[] = {"INS%d", "KEY7"};
            int purged = kelPurgeFits(fc, names, 2, &status);
            auto from = model.cards.begin() + static_cast<long>(model.current);
            auto kept = std::remove_if(from, model.cards.end(), [](const std::string &text) {
                return text.rfind("INS", 0) == 0 || text.rfind("KEY7 ", 0) == 0;
            });
            ASSERT_EQ(purged, model.cards.end() - kept);
            model.cards.erase(kept, model.cards.end());
            model.current = model.cards.size();
            break;
        }
        }
        ASSERT_EQ(status, 0) << "step " << step;
        ASSERT_EQ(kelGetCard(fc, &status), static_cast<int>(model.current) + 1) << "step " << step;
        ASSERT_EQ(kelNCard(fc, &status), static_cast<int>(model.cards.size())) << "step " << step;
    }
    EXPECT_EQ(cardsOf(fc), model.cards);
    kelAnnul(fc, &status);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KelFitsChanModel, ::testing::Values(1u, 2u, 3u, 4u));

TEST(KelFitsChanModel, ReadRemovesCardsWhereverTheGapStands) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (const char *text : {"OBJECT  = 'M31'", "CTYPE1  = 'RA---TAN'", "EXPTIME = 10",
                             "CRVAL1  = 10.5", "DATE    = '2026-12-20'"})
        kelPutFits(fc, card(text).c_str(), 1, &status);
    // Leave the gap in the middle, the current card on EXPTIME.
    kelSetCard(fc, 3, &status);
    kelDelFits(fc, &status);
    kelPutFits(fc, card("EXPTIME = 20").c_str(), 0, &status);
    kelSetCard(fc, 3, &status);

    int wcs = kelRead(fc, &status);
    ASSERT_NE(wcs, 0);
    EXPECT_EQ(cardsOf(fc), (std::vector<std::string>{card("OBJECT  = 'M31'"), card("EXPTIME = 20"),
                                                     card("DATE    = '2026-12-20'")}));
    EXPECT_EQ(kelGetCard(fc, &status), 2); // still EXPTIME, one card earlier
    EXPECT_EQ(status, 0);
    kelAnnul(wcs, &status);
    kelAnnul(fc, &status);
}

} // namespace
