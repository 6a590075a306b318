// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RankTestReference.h"
#include "results/HolmCorrection.h"

namespace {

struct Case {
    const char* name;
    std::vector<double> p;
};

// 128 p values as a comparison of all keys may give them: most spread over 0..1, a few tiny.
std::vector<double> ManyKeys()
{
    std::mt19937_64 engine(42);
    std::vector<double> p;
    for (int key = 0; key < 128; ++key)
        p.push_back(key % 16 == 3 ? std::ldexp(static_cast<double>(engine() >> 11), -53 - 20)
                                  : std::ldexp(static_cast<double>(engine() >> 11), -53));
    return p;
}

// statsmodels' multipletests(p, method="holm") on the same values: the products and maxima are
// the same double operations, so the adjusted values agree to the last bit or two.
TEST(HolmCorrectionTest, AgreesWithStatsmodels)
{
    const std::vector<Case> cases = {
        {"one p", {0.004}},
        {"sorted", {0.001, 0.01, 0.02, 0.5}},
        {"unsorted", {0.5, 0.03, 0.001, 0.04, 0.2}},
        {"a later product below an earlier one keeps the earlier", {0.01, 0.011, 0.012, 0.9}},
        {"ties", {0.02, 0.01, 0.02, 0.01, 0.3}},
        {"products above 1 are capped", {0.4, 0.6, 0.35, 0.9}},
        {"0 and 1", {1, 0, 0.5, 0, 1}},
        {"128 keys", ManyKeys()},
    };
    std::vector<std::string> questions;
    for (const auto& c : cases)
        questions.push_back(HolmQuestion(c.p));
    const std::vector<std::string> answers = AskReference(questions);
    ASSERT_EQ(answers.size(), cases.size()) << (answers.empty() ? "no answer" : answers.front());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        SCOPED_TRACE("statsmodels: " + answers[i]);
        const std::vector<double> ours = HolmAdjusted(cases[i].p);
        std::istringstream answer(answers[i]);
        std::vector<double> expected;
        for (double p; answer >> p;)
            expected.push_back(p);
        ASSERT_EQ(ours.size(), expected.size());
        for (std::size_t k = 0; k < ours.size(); ++k)
            EXPECT_DOUBLE_EQ(ours[k], expected[k]) << "p " << cases[i].p[k];
    }
}

}  // namespace
