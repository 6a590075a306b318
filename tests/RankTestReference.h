// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rank tests as other programs compute them: SciPy's mannwhitneyu and statsmodels' Holm
// correction from Debian's python3-scipy and python3-statsmodels, run by
// tests/rank_test_reference.py (QUORVATH_RANK_TEST_REFERENCE names it).

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "results/VelocityStatistics.h"

// A test's strikes as the reference reads them, "velocity:count ...": velocities 1..127 alone.
inline std::string StrikesText(const VelocityCounts& counts)
{
    std::string text;
    for (std::size_t velocity = 1; velocity < counts.size(); ++velocity)
        if (counts[velocity] > 0)
            text += std::to_string(velocity) + ":" + std::to_string(counts[velocity]) + " ";
    return text;
}

inline std::string MannWhitneyQuestion(const VelocityCounts& first, const VelocityCounts& second)
{
    return "mwu " + StrikesText(first) + "/ " + StrikesText(second);
}

inline std::string HolmQuestion(const std::vector<double>& p)
{
    std::string text = "holm";
    for (double value : p) {
        char number[32];
        std::snprintf(number, sizeof number, " %.17g", value);
        text += number;
    }
    return text;
}

// The reference's answer to each question, in order; fewer when it fails.
inline std::vector<std::string> AskReference(const std::vector<std::string>& questions)
{
    using namespace std::chrono_literals;
    // Debian's interpreter, where python3-scipy and python3-statsmodels are.
    ChildProcess reference({"/usr/bin/python3", QUORVATH_RANK_TEST_REFERENCE}, ChildProcess::Errors::WithOutput);
    for (const auto& question : questions)
        reference.WriteLine(question);
    reference.CloseInput();
    std::istringstream lines(reference.ReadAll(300s));
    reference.Wait(10s);
    std::vector<std::string> answers;
    for (std::string line; std::getline(lines, line);)
        answers.push_back(line);
    return answers;
}
