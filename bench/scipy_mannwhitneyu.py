# SPDX-License-Identifier: GPL-3.0-or-later
# SciPy's side of key_comparison_bench: reads two tests' strikes, 128 lines of the first's keys
# and then 128 of the second's, each the counts of velocities 1..127, and expands them into raw
# samples as a user of SciPy holds them. Then, for every line "run", tests the 128 pairs with
# scipy.stats.mannwhitneyu (two-sided, asymptotic, continuity correction) and prints the process
# CPU seconds the 128 calls took, then each key's p.
import sys
import time

import numpy
from scipy.stats import mannwhitneyu

velocities = numpy.arange(1, 128)
keys = [numpy.repeat(velocities, [int(count) for count in sys.stdin.readline().split()]) for _ in range(256)]
pairs = list(zip(keys[:128], keys[128:]))
# What SciPy does once at its first call is no part of the time.
mannwhitneyu(*pairs[0], alternative="two-sided", method="asymptotic", use_continuity=True)

for line in sys.stdin:
    if line.strip() != "run":
        continue
    start = time.process_time()
    p = [mannwhitneyu(first, second, alternative="two-sided", method="asymptotic", use_continuity=True).pvalue
         for first, second in pairs]
    seconds = time.process_time() - start
    print(repr(seconds), " ".join(repr(float(value)) for value in p), flush=True)
