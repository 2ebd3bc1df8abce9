#!/usr/bin/python3
"""fyrhead listing an extension header as a whole process, against the
plain listing (bench_listing: open, read each card, print it) of the same
file in the same run:

    header_listing.py FYRHEAD LISTING [--cards 1000,10000,...] [--pairs N]
                      [--no-instructions]

For each size a file is written into the system's temporary folder: an
empty primary HDU and an image extension of that many cards (its
structure, a world coordinate description, then integer, string, real
and HISTORY cards in turn, as bench_header's sized sources). Both
programs list FILE[1] with their output to /dev/null:

- instructions: one run of each under callgrind (valgrind), the whole
  process from the dynamic loader's first instruction to the exit;
- CPU time: after one warm-up of each, N pairs run in turn (A B A B ...),
  user + system time of each finished process as the kernel accounts it;
  a pair's ratio is A's time over B's, and the figures are the medians.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

STRUCTURE = [
    "XTENSION= 'IMAGE   '           / Image extension",
    "BITPIX  =                    8 / number of bits per data pixel",
    "NAXIS   =                    0 / number of data axes",
    "PCOUNT  =                    0 / required keyword; must = 0",
    "GCOUNT  =                    1 / required keyword; must = 1",
    "CTYPE1  = 'RA---TAN'",
    "CTYPE2  = 'DEC--TAN'",
    "CRPIX1  =                 50.5",
    "CRPIX2  =                100.5",
    "CRVAL1  =                10.68",
    "CRVAL2  =                41.27",
    "CDELT1  =              -0.0002",
    "CDELT2  =               0.0002",
    "RADESYS = 'ICRS    '",
    "EQUINOX =               2000.0",
    "CTYPE1A = 'PIXEL1  '",
    "CRPIX1A =                  1.0",
    "CRVAL1A =                  0.0",
    "CDELT1A =                  1.0",
]

PRIMARY = [
    "SIMPLE  =                    T / file does conform to FITS standard",
    "BITPIX  =                    8 / number of bits per data pixel",
    "NAXIS   =                    0 / number of data axes",
    "EXTEND  =                    T / FITS dataset may contain extensions",
]


def sized_card(index):
    if index < len(STRUCTURE):
        return STRUCTURE[index]
    kind = index % 4
    if kind == 0:
        return "K%07d = %20d / an integer" % (index, index)
    if kind == 1:
        return "K%07d = 'value number %d' / a string" % (index, index)
    if kind == 2:
        return "K%07d = %20.8E / a real" % (index, index * 0.125)
    return "HISTORY step %d of the reduction" % index


def header_bytes(cards):
    text = "".join(card.ljust(80) for card in cards + ["END"])
    text += " " * (-len(text) % 2880)
    return text.encode("ascii")


def write_source(path, count):
    with open(path, "wb") as out:
        out.write(header_bytes(PRIMARY))
        out.write(header_bytes([sized_card(i) for i in range(count)]))


def instructions(program, name):
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          program, name], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, check=True)
    return int(re.search(r"Collected : (\d+)", run.stderr).group(1))


def cpu_seconds(program, name):
    with open(os.devnull, "wb") as sink:
        child = subprocess.Popen([program, name], stdout=sink, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise RuntimeError("%s %s exited with %d" % (program, name, child.returncode))
    return usage.ru_utime + usage.ru_stime


def pairs(first, second, name, count):
    cpu_seconds(first, name)
    cpu_seconds(second, name)
    times_a, times_b, ratios = [], [], []
    for _ in range(count):
        a = cpu_seconds(first, name)
        b = cpu_seconds(second, name)
        times_a.append(a)
        times_b.append(b)
        ratios.append(a / b if b > 0 else float("nan"))
    return statistics.median(times_a), statistics.median(times_b), ratios


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fyrhead")
    parser.add_argument("listing")
    parser.add_argument("--cards", default="1000,10000,100000,1000000")
    parser.add_argument("--pairs", type=int, default=9)
    parser.add_argument("--no-instructions", action="store_true")
    options = parser.parse_args()
    counted = not options.no_instructions and shutil.which("valgrind") is not None
    folder = tempfile.mkdtemp()
    try:
        print("load %s" % " ".join("%.1f" % load for load in os.getloadavg()), flush=True)
        for count in [int(text) for text in options.cards.split(",")]:
            path = os.path.join(folder, "cards%d.fits" % count)
            write_source(path, count)
            name = path + "[1]"
            if counted:
                a = instructions(options.fyrhead, name)
                b = instructions(options.listing, name)
                print("%9d cards  instructions  fyrhead %13d  listing %13d  ratio %.3f" % (
                    count, a, b, a / b), flush=True)
            a, b, ratios = pairs(options.fyrhead, options.listing, name, options.pairs)
            print("%9d cards  CPU           fyrhead %10.2f ms  listing %10.2f ms  ratio %.3f"
                  " (min %.3f, max %.3f)" % (count, a * 1e3, b * 1e3, statistics.median(ratios),
                                             min(ratios), max(ratios)), flush=True)
            os.remove(path)
        print("load %s" % " ".join("%.1f" % load for load in os.getloadavg()), flush=True)
    finally:
        shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
