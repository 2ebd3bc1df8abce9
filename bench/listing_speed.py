#!/usr/bin/python3
"""fyrtab listing a table of a million rows, as whole processes, against
the outside listers of the same file in the same run:

    listing_speed.py FYRTAB [--rows N] [--runs N]

text: `fyrtab --rows all` against gnuastro's `asttable`; CSV: `fyrtab
--rows all --format csv` against astropy's `Table.read` and `Table.write`
to CSV (format ascii.csv). Each pair runs in turn, A B A B ..., after one
warm-up of each, output to /dev/null; a pair's ratio is A's wall time over
B's, and the figures are the medians. The table (ID J, FLUX E, TIME D,
NAME 12A: 28 bytes a row) is written once into the system's temporary
folder and removed at the end.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from astropy.io import fits

ASTROPY_CSV = ("import sys; from astropy.table import Table; "
               "Table.read(sys.argv[1], hdu='EVENTS').write(sys.stdout, format='ascii.csv')")


def write_table(path, rows):
    rng = np.random.default_rng(1)
    columns = [
        fits.Column("ID", "J", array=np.arange(rows, dtype=np.int32)),
        fits.Column("FLUX", "E", array=rng.normal(100, 10, rows).astype(np.float32)),
        fits.Column("TIME", "D", array=5.7e8 + rng.random(rows) * 1e4),
        fits.Column("NAME", "12A", array=np.char.add("star", np.arange(rows).astype(str))),
    ]
    fits.BinTableHDU.from_columns(columns, name="EVENTS").writeto(path, overwrite=True)


def seconds(command):
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        subprocess.run(command, stdout=sink, stderr=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def pair(label, first, second, runs):
    seconds(first)
    seconds(second)
    times_a, times_b, ratios = [], [], []
    for _ in range(runs):
        a = seconds(first)
        b = seconds(second)
        times_a.append(a)
        times_b.append(b)
        ratios.append(a / b)
    print("%-5s fyrtab %6.2f s  other %6.2f s  ratio %.2f (min %.2f, max %.2f)" % (
        label, statistics.median(times_a), statistics.median(times_b),
        statistics.median(ratios), min(ratios), max(ratios)), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fyrtab")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    if shutil.which("asttable") is None:
        print("asttable (gnuastro) is not installed: apt-get install gnuastro")
        return 1
    folder = tempfile.mkdtemp()
    try:
        path = os.path.join(folder, "listing.fits")
        write_table(path, options.rows)
        print("%d rows; load %s" % (options.rows, " ".join(
            "%.1f" % load for load in os.getloadavg())), flush=True)
        pair("text", [options.fyrtab, "--rows", "all", path, "EVENTS"],
             ["asttable", path, "--hdu=EVENTS"], options.runs)
        pair("csv", [options.fyrtab, "--rows", "all", "--format", "csv", path, "EVENTS"],
             [sys.executable, "-c", ASTROPY_CSV, path], options.runs)
    finally:
        shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
