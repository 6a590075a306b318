# SPDX-License-Identifier: GPL-3.0-or-later
# Answers each line of its input as SciPy and statsmodels compute it, one line out per line in:
#   "mwu <first> / <second>", each side "velocity:count ...", the counts expanded into raw samples:
#     "<U> <p>" of scipy.stats.mannwhitneyu, two-sided, asymptotic, with the continuity correction,
#     or "refused" when SciPy will not test the samples;
#   "holm <p> ...": the p values adjusted by statsmodels' multipletests(method="holm").
# Numbers are written as Python's repr, which reads back as the same double.
import sys
import warnings

import numpy
from scipy.stats import mannwhitneyu
from statsmodels.stats.multitest import multipletests

warnings.simplefilter("ignore")


def samples(side):
    pairs = [item.split(":") for item in side.split()]
    return numpy.repeat([int(v) for v, _ in pairs], [int(c) for _, c in pairs]).astype(float)


for line in sys.stdin:
    kind, _, rest = line.strip().partition(" ")
    if kind == "mwu":
        first, _, second = rest.partition("/")
        try:
            result = mannwhitneyu(samples(first), samples(second), alternative="two-sided",
                                  method="asymptotic", use_continuity=True)
            print(repr(float(result.statistic)), repr(float(result.pvalue)))
        except ValueError:
            print("refused")
    elif kind == "holm":
        adjusted = multipletests([float(p) for p in rest.split()], method="holm")[1]
        print(" ".join(repr(float(p)) for p in adjusted))
    else:
        print("unknown", kind)
    sys.stdout.flush()
