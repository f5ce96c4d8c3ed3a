"""Checks the spline EQ's sampled magnitudes against SciPy.

Reads lines "type frequency gain q omega decibels" (what the view computed), builds each band's
biquad in double precision from the band's formulas (rational tangent, shelf Q range, gain
A = 10^(gain/40)), evaluates it with scipy.signal.freqz at the same angular frequencies and
fails when any magnitude differs by more than the allowed decibels (argv[2]).
"""
import collections
import math
import sys

import numpy as np
from scipy.signal import freqz


def rational_tan(c):
    return (0.7197523 * c * (c + 3.4828176) * (c - 3.1587996) * (c - 16.588167) /
            ((c + 1.5766186) * (c + 9.960001) * (c - 1.570797) * (c - 5.3251066)))


def coefficients(kind, frequency, gain, q):
    g = rational_tan(math.pi * frequency / 48000.0)
    a = 10.0 ** (gain / 40.0)
    if kind in (2, 4):
        k = 1.0 / ((q - 0.1) * 1.9 / 11.9 + 0.1)
        if kind == 2:
            g /= math.sqrt(a)
            m0, m1, m2 = 1.0, (a - 1.0) * k, a * a - 1.0
        else:
            g *= math.sqrt(a)
            m0, m1, m2 = a * a, (1.0 - a) * k * a, 1.0 - a * a
    else:
        k = 1.0 / (a * q)
        m0, m1, m2 = 1.0, (a * a - 1.0) * k, 0.0
    b = [m0 * (1 + k * g + g * g) + m1 * g + m2 * g * g,
         2 * m0 * (g * g - 1) + 2 * m2 * g * g,
         m0 * (1 - k * g + g * g) - m1 * g + m2 * g * g]
    den = [1 + k * g + g * g, 2 * (g * g - 1), 1 - k * g + g * g]
    return b, den


def main():
    bands = collections.defaultdict(list)
    with open(sys.argv[1]) as f:
        for line in f:
            kind, frequency, gain, q, omega, decibels = line.split()
            bands[(int(kind), float(frequency), float(gain), float(q))].append(
                (float(omega), float(decibels)))
    allowed = float(sys.argv[2])
    worst = 0.0
    for (kind, frequency, gain, q), samples in bands.items():
        assert len(samples) == 202, (kind, frequency, len(samples))
        omegas = np.array([s[0] for s in samples])
        b, a = coefficients(kind, frequency, gain, q)
        _, response = freqz(b, a, worN=omegas)
        expected = 20.0 * np.log10(np.abs(response))
        got = np.array([s[1] for s in samples])
        difference = float(np.max(np.abs(got - expected)))
        worst = max(worst, difference)
        if difference > allowed:
            print('band %d %g Hz %g dB Q %g differs by %g dB' % (kind, frequency, gain, q,
                                                                  difference))
            return 1
    print('bands %d worst %g dB' % (len(bands), worst))
    return 0


if __name__ == '__main__':
    sys.exit(main())
