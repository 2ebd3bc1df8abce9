#!/usr/bin/python3
"""fyrhead's and fyrtab's CSV and JSON, read back by Python's own csv and
json modules, against astropy's view of the same file: every card's value
and every cell, numbers bit for bit.

    machine_output.py FYRHEAD FYRTAB

Writes its file in a temporary folder; prints each difference and exits 1
when there is any.
"""

import csv
import io
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from astropy.io import fits

# Cards whose value text is not in JSON's syntax as it stands, or that a
# careless reader would get wrong.
RAW_CARDS = [
    "DEXP    = 1.0D+05 / a D exponent",
    "PLUS    = +5",
    "HALF    = .5",
    "POINT   = 5.",
    "ZEROS   = 007",
    "NEGEXP  = -00.50E-3",
    "DIGITS  = 570219292.85144190000123 / more digits than a double holds",
    "BIG     = 123456789012345678901234 / beyond 64 bits",
    "INT64   = -9223372036854775808",
    "CPLX    = (1.5D0, -2)",
    "FLAG    = T",
    "NOFLAG  = F",
    "QUOTED  = 'O''Hara   ' / quotes doubled, blanks after",
    "LEAD    = '  lead'",
    "EMPTY   = ''",
    "NOVALUE =   / a card without a value",
    "COMMENT a comment card, its text the comment",
    "HISTORY a, history card",
]

LONG_TEXT = "a long string, " * 8 + "that ends here"
LONG_COMMENT = "its comment " * 8 + "goes on too"

TNULLS = {"J": -999, "I": 7, "B": 255}


def write_file(path):
    header = fits.Header()
    for card in RAW_CARDS:
        header.append(fits.Card.fromstring(card))
    header["LONGSTR"] = (LONG_TEXT, LONG_COMMENT)
    header["AFTER"] = ("x", "the card after the long string")
    primary = fits.PrimaryHDU(header=header)
    nan = float("nan")
    columns = [
        fits.Column("J", "J", null=TNULLS["J"],
                    array=np.array([0, 2147483647, -2147483648, -999, 42, -1], np.int32)),
        fits.Column("I", "I", null=TNULLS["I"],
                    array=np.array([7, -32768, 32767, 0, -7, 1], np.int16)),
        fits.Column("B", "B", null=TNULLS["B"],
                    array=np.array([0, 255, 1, 128, 254, 255], np.uint8)),
        fits.Column("E", "E", array=np.array(
            [7782.7305, -0.0, 1e-40, nan, float("inf"), 0.1], np.float32)),
        fits.Column("D", "D", array=np.array(
            [570219292.8514419, 2.0**53 + 2, 0.1, -0.0, 5e-324, 1 / 3], np.float64)),
        fits.Column("V", "2E", array=np.array(
            [[1, -1], [0.5, nan], [3e38, -1e-38], [0, 0], [1 / 3, 2 / 3], [9, 9]], np.float32)),
        fits.Column("S", "10A", array=np.array(
            ['say "hi"', "", " lead", "a,b", "it's", "line"])),
    ]
    table = fits.BinTableHDU.from_columns(columns, name="CELLS")
    fits.HDUList([primary, table]).writeto(path, overwrite=True)


def run(program, *arguments):
    done = subprocess.run([program, *arguments], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise RuntimeError("%s %s: exit %d: %s" % (program, " ".join(arguments),
                                                   done.returncode, done.stderr.decode()))
    return done.stdout.decode("utf-8")


class Checks:
    def __init__(self):
        self.differences = []

    def same(self, where, got, want):
        if not same_value(got, want):
            self.differences.append("%s: got %r, want %r" % (where, got, want))


def same_bits(got, want):
    """A real read back from the text against the file's value, bit for bit."""
    if isinstance(want, np.floating):
        return np.array(got, want.dtype).tobytes() == np.array(want).tobytes()
    return float(got).hex() == float(want).hex() and math.copysign(1, float(got)) == \
        math.copysign(1, float(want))


def same_value(got, want):
    if want is None or got is None:
        return got is None and want is None
    if isinstance(want, (bool, np.bool_)):
        return got is bool(want) or got == bool(want) and isinstance(got, bool)
    if isinstance(want, (int, np.integer)):
        return not isinstance(got, (bool, float)) and int(got) == int(want)
    if isinstance(want, (float, np.floating)):
        if math.isinf(want):
            return got == ("inf" if want > 0 else "-inf")
        return isinstance(got, float) and same_bits(got, want)
    if isinstance(want, complex):
        # A part keeps the card's form: "-2" is the integer -2.
        return isinstance(got, list) and len(got) == 2 and \
            complex(got[0], got[1]) == want
    if isinstance(want, (list, np.ndarray)):
        return isinstance(got, list) and len(got) == len(want) and \
            all(same_value(g, w) for g, w in zip(got, want))
    return got == want


def csv_scalar(field):
    """A CSV field as a reader that knows the column's type reads it."""
    if field == "":
        return None
    if field in ("true", "false"):
        return field == "true"
    if field.startswith("["):
        return json.loads(field)
    for read in (int, float):
        try:
            return read(field)
        except ValueError:
            pass
    return field


def wanted_card_values(path):
    header = fits.getheader(path)
    wanted = []
    for card in header.cards:
        value = card.value
        if card.keyword in ("COMMENT", "HISTORY") or \
                isinstance(value, fits.card.Undefined):
            value = None
        wanted.append((card.keyword, value, card.comment if card.keyword not in
                       ("COMMENT", "HISTORY") else str(card.value)))
    return wanted


def check_headers(fyrhead, path, checks):
    wanted = wanted_card_values(path)
    records = json.loads(run(fyrhead, "--format", "json", path))
    rows = list(csv.reader(io.StringIO(run(fyrhead, "--format", "csv", path), newline="")))
    checks.same("csv header", rows[0], ["file", "hdu", "keyword", "value", "comment"])
    checks.same("cards in json", len(records), len(wanted))
    checks.same("cards in csv", len(rows) - 1, len(wanted))
    for (keyword, value, comment), record, row in zip(wanted, records, rows[1:]):
        where = "card " + keyword
        checks.same(where + " json keyword", record["keyword"], keyword)
        checks.same(where + " json value", record["value"], value)
        checks.same(where + " json comment", record["comment"], comment)
        checks.same(where + " csv keyword", row[2], keyword)
        read = csv_scalar(row[3])
        if isinstance(value, str):
            read = row[3] or None
        elif isinstance(value, int) and not isinstance(value, bool) and \
                abs(value) >= 2**63:
            read = int(row[3])
        checks.same(where + " csv value", read, value if value != "" else None)
        checks.same(where + " csv comment", row[4], comment)
    big = [record for record in records if record["keyword"] == "BIG"]
    checks.same("an integer beyond 64 bits is a JSON string", isinstance(big[0]["value"], str),
                True)


def wanted_cells(path):
    with fits.open(path) as hdus:
        table = hdus["CELLS"]
        data = table.data
        names = [column.name for column in table.columns]
        wanted = []
        for r in range(len(data)):
            row = []
            for name in names:
                value = data[name][r]
                if name in TNULLS:
                    value = None if value == TNULLS[name] else int(value)
                # CFITSIO's readers, and so the library's, take every IEEE
                # special value (NaN and the infinities) for undefined.
                elif isinstance(value, np.ndarray):
                    value = [v if np.isfinite(v) else None for v in value]
                elif isinstance(value, np.floating) and not np.isfinite(value):
                    value = None
                elif isinstance(value, str):
                    value = value.rstrip(" ")
                row.append(value)
            wanted.append(row)
        return names, wanted


def check_table(fyrtab, path, checks):
    names, wanted = wanted_cells(path)
    listing = json.loads(run(fyrtab, "--rows", "all", "--format", "json", path, "CELLS"))
    checks.same("json columns", [c["name"] for c in listing["columns"]], names)
    checks.same("json rows", len(listing["rows"]), len(wanted))
    rows = list(csv.reader(io.StringIO(run(fyrtab, "--rows", "all", "--format", "csv", path,
                                           "CELLS"), newline="")))
    checks.same("csv names", rows[0], ["row"] + names)
    checks.same("csv rows", len(rows) - 1, len(wanted))
    for r, (want, got, record) in enumerate(zip(wanted, listing["rows"], rows[1:])):
        checks.same("json row number %d" % (r + 1), got[0], r + 1)
        checks.same("csv row number %d" % (r + 1), record[0], str(r + 1))
        for name, w, g, field in zip(names, want, got[1:], record[1:]):
            where = "row %d column %s" % (r + 1, name)
            checks.same(where + " json", g, w)
            read = field if name == "S" else csv_scalar(field)
            checks.same(where + " csv", read if read != "" else None,
                        w if w != "" else None)


def main():
    fyrhead, fyrtab = sys.argv[1], sys.argv[2]
    checks = Checks()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "values.fits")
        write_file(path)
        check_headers(fyrhead, path, checks)
        check_table(fyrtab, path, checks)
    for difference in checks.differences:
        print(difference)
    return 1 if checks.differences else 0


if __name__ == "__main__":
    sys.exit(main())
