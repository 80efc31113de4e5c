#!/usr/bin/env python3
"""Writes the seed sessions of fuzz/corpus/ in the byte format of fuzz_input.h and
fuzz_calls.cpp: realistic films for every function, then hostile variants of them."""
import math
import os
import struct
import sys

SPECIALS = [0.0, 1.0, -1.0, 2.0, 0.5, -0.5, 2.7, 17.9, math.nan, math.inf, -math.inf,
            sys.float_info.max, -sys.float_info.max, 5e-324, 1e300, -1e300,
            2147483647.0, 2147483648.0, -2147483649.0, 9.3e18, 4e18, -4e18, 1e-300, 100.0]
FUNCTIONS = ["Tessan", "Tessan_imag", "TessanAll", "Tessan_imagAll", "parrattReflectance",
             "Tessan_bmagAll"]
FLOAT64, FLOAT32, COMPLEX128, INT32 = 0, 5, 6, 7  # type selectors
VERSIONS = {900: 0, 700: 1, 650: 2, 610: 3, 600: 4}


def number(v):
    for tag, s in enumerate(SPECIALS):
        if (math.isnan(v) and math.isnan(s)) or v == s:
            return bytes([tag])
    if v == int(v) and -54 <= v <= 53:
        return bytes([int(v) + 78])
    if 0 <= v * 256 < 108 and v * 256 == int(v * 256):
        return bytes([132 + int(v * 256)])
    return bytes([240]) + struct.pack("<d", v)


def session(waves, calls, version=900, cpus=4, globals_=None, get_failure=None,
            store_failure=None):
    """waves: (type selector, values); calls: (function, wave indices or None, q, off thread)."""
    out = bytearray([VERSIONS[version], cpus - 1])
    out.append((1 if get_failure else 0) | (2 if store_failure else 0))
    for code in (get_failure, store_failure):
        if code:
            out.append(code - 100)
    globals_ = globals_ or {}
    for name in ("Vmullayers", "Vappendlayer", "Vmulrep", "V_gausspoints"):
        if name in globals_:
            out += bytes([1]) + number(globals_[name])
        else:
            out.append(0)
    out.append(len(waves) - 1)
    for kind, values in waves:
        points = len(values) // 2 if kind == COMPLEX128 else len(values)
        out += bytes([kind, points])
        for v in values:
            out += number(v)
    for function, indices, q, off_thread in calls:
        out.append(FUNCTIONS.index(function) + (18 if off_thread else 0))
        for i in indices:
            out.append(len(waves) if i is None else i)
        if function in ("Tessan", "Tessan_imag"):
            out += number(q)
    return bytes(out)


def real_film(layers, block=False):
    c = [layers, 1, 2.07, 6.36, 1e-7, 3]
    for k in range(1, layers + 1 + (1 if block else 0)):
        c += [20 + 5 * k, 1.5 if k % 2 else 3.5, 5 * (k % 3 == 0), 3]
    return c


def absorbing_film(layers):
    c = [layers, 1, 0, 0, 2.07, 1e-8, 1e-7, 3]
    for k in range(1, layers + 1):
        c += [30 + 5 * k, 4.5 if k % 2 else 9.5, 2e-7 * k, 3]
    return c


def magnetic_film(layers):
    c = [layers, 1, 0, 0, 2.07, 0, 1e-7, 3]
    for k in range(1, layers + 1):
        c += [40 + 3 * k, 8 if k % 2 else 3, 2 if k % 2 else 0, 3]
    return c


def q_values(n):
    return [(4 + 3 * i) / 256 for i in range(n)]


def all_at_once(function, coef):
    return (function, [0, 1, 2], None, False)


def seeds():
    q = q_values(24)
    zeros = [0.0] * 24
    yield "real", session([(FLOAT64, real_film(3)), (FLOAT64, zeros), (FLOAT64, q)],
                          [("Tessan", [0], 0.05, False), all_at_once("TessanAll", 0),
                           all_at_once("parrattReflectance", 0)])
    yield "absorbing", session([(FLOAT64, absorbing_film(3)), (FLOAT64, zeros), (FLOAT64, q)],
                               [("Tessan_imag", [0], 0.05, False),
                                all_at_once("Tessan_imagAll", 0)], cpus=1)
    smeared_q = q_values(12) + [x / 16 for x in q_values(12)]
    yield "smeared", session([(FLOAT64, real_film(2)), (FLOAT64, [0.0] * 12),
                              (FLOAT64, smeared_q), (FLOAT64, absorbing_film(2))],
                             [all_at_once("TessanAll", 0), ("Tessan_imagAll", [3, 1, 2], None, False)],
                             globals_={"V_gausspoints": 5})
    yield "block", session([(FLOAT64, real_film(2, block=True)), (FLOAT64, zeros), (FLOAT64, q)],
                           [("Tessan", [0], 0.08, False), all_at_once("TessanAll", 0),
                            all_at_once("parrattReflectance", 0)],
                           globals_={"Vmullayers": 1, "Vappendlayer": 1, "Vmulrep": 3})
    yield "magnetic", session([(FLOAT64, magnetic_film(3)), (COMPLEX128, [0.0] * 48),
                               (FLOAT64, q)], [all_at_once("Tessan_bmagAll", 0)], cpus=2)
    yield "conversions", session([(FLOAT64, real_film(1)), (FLOAT64, [0.0] * 8),
                                  (FLOAT64, q_values(8)), (INT32, [0.0] * 8)],
                                 [all_at_once("parrattReflectance", 0),
                                  ("parrattReflectance", [0, 3, 2], None, False),
                                  ("parrattReflectance", [None, 1, 2], None, False)],
                                 get_failure=107, store_failure=142)
    yield "stored", session([(FLOAT64, real_film(1)), (FLOAT64, [0.0] * 8), (FLOAT64, q_values(8))],
                            [all_at_once("parrattReflectance", 0)], store_failure=142)
    hostile = real_film(2)
    hostile[0] = math.nan
    negative = real_film(2)
    negative[0] = -1
    yield "hostile", session([(FLOAT64, hostile), (FLOAT64, zeros), (FLOAT64, q),
                              (FLOAT64, negative)],
                             [all_at_once("TessanAll", 0), ("Tessan", [3], 0.02, True),
                              ("Tessan_imagAll", [3, 1, 2], None, True),
                              ("TessanAll", [0, 2, 1], None, False)],
                             version=610, cpus=8,
                             globals_={"Vmullayers": -1, "Vmulrep": 2147483648.0,
                                       "V_gausspoints": -2})


def main():
    directory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
