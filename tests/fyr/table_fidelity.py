"""Binary tables made and checked by astropy for the table routines' tests.

    table_fidelity.py make FILE
        writes FILE: an empty primary HDU, the table ALLTYPES (EXTVER 1) of
        every column kind below, the same columns (bar STRINGS) with no rows
        as EMPTY, an image extension named PICTURE, and LONGNAME, a table
        whose column names have 40 and 68 characters.
        The scaled columns are found in the headers of both tables.
    table_fidelity.py compare FILE EXTNAME EXTVER DUMP
        compares what astropy reads from that extension with DUMP, a JSON
        object {column: [elements of all rows, in order]} written from a
        FitsTable: values must be equal, bar undefined floats (NaN and
        infinities) and integers equal to the TNULLn of a column scaled to
        doubles, which the table holds as the most negative finite value.
        Floats compare bit for bit (-0.0 and subnormals too), strings up to
        their first NUL.
    table_fidelity.py roundtrip ORIGINAL NEW EXTNAME [SOURCE]
        checks that the EXTNAME extension of NEW holds what SOURCE
        (ALLTYPES by default) of ORIGINAL holds, bit for bit (undefined
        floats, NaN and the infinities, as NaN: what a table writes for
        them), has exactly one EXTNAME, and valid CHECKSUM and DATASUM.

    table_fidelity.py bits FILE EXTNAME
        prints, for each column of that extension, its name and the
        big-endian bytes of all its elements as astropy reads them raw
        (hexadecimal), and then "TNULL" and the numbers of the columns that
        have TNULLn; checks the CHECKSUM and DATASUM.

Exit status 0 when all is well; otherwise each difference on stderr, exit 1.
"""

import json
import math
import sys

import numpy as np
from astropy.io import fits

ROWS = 5
FLOAT_NULL_READ = float(np.finfo(np.float32).min)
DOUBLE_NULL_READ = float(np.finfo(np.float64).min)
LONG_NAMES = ("N" * 40, "M" * 68)


def columns(rows):
    """The fixture's columns, `rows` rows of each."""
    n = rows
    take = lambda values, dtype: np.resize(np.array(values, dtype=dtype), n)
    text20 = [("%d" % i) * (i + 1) for i in range(n)]
    text20[0] = "a" * 20
    parts = lambda i: "".join(s.ljust(20) for s in ("one%d" % i, "two " * i, "three"))
    cols = [
        fits.Column("INT32", "J", array=take([-2147483648, 2147483647, 0, -1, 7], np.int32)),
        fits.Column("INT16", "I", array=take([-32768, 32767, 0, -1, 7], np.int16)),
        fits.Column("BYTES", "B", array=take([0, 255, 1, 128, 7], np.uint8)),
        fits.Column("FLOAT", "E", unit="Jy",
                    array=take([np.nan, np.inf, -np.inf, np.finfo(np.float32).max, -1.5],
                               np.float32)),
        fits.Column("DOUBLE", "D", unit="m/s",
                    array=take([np.nan, -np.inf, 1e300, np.finfo(np.float64).tiny, -2.25],
                               np.float64)),
        fits.Column("TEXT20", "20A", array=np.array(text20, dtype="S20")),
        fits.Column("CHAR", "A", array=np.resize(np.array(["x", "", "z", "'", " "], "S1"), n)),
        fits.Column("TRIPLE", "60A20", array=np.array([parts(i) for i in range(n)], "S60")),
        fits.Column("SHAPED", "6E", dim="(3,2)",
                    array=np.arange(6 * n, dtype=np.float32).reshape(n, 2, 3)),
        fits.Column("STRINGS", "60A", dim="(20,3)",
                    array=np.array([[("s%d%d" % (i, j)) * (j + 1) for j in range(3)]
                                    for i in range(n)], "S20").reshape(n, 3)),
        # Scaled integers: SCALED, HALVES and INT8 get TSCAL 2 and TZERO 10,
        # TSCAL 0.5, and TZERO -128 (signed bytes) once written (see make);
        # 'I' and 'J' holding unsigned values (TZERO 32768, 2147483648).
        fits.Column("SCALED", "I", array=take([5, 0, -32768, 32767, 1], np.int16)),
        fits.Column("UINT16", "I", bzero=32768, array=take([0, 65535, 32768, 1, 7], np.uint16)),
        fits.Column("UINT32", "J", bzero=2147483648,
                    array=take([0, 4294967295, 2147483648, 1, 7], np.uint32)),
        fits.Column("INT8", "B", array=take([0, 255, 128, 127, 135], np.uint8)),
        fits.Column("HALVES", "I", array=take([1, -32768, 32767, 0, 6], np.int16)),
    ]
    return cols


def make(path):
    table = fits.BinTableHDU.from_columns(columns(ROWS), name="ALLTYPES")
    table.header["EXTVER"] = 1
    table.header["OBSERVER"] = ("Somebody", "who observed")
    table.header["HISTORY"] = "made by table_fidelity.py"
    # astropy cannot write a shaped string column of no rows: EMPTY has the
    # others.
    shapes = [fits.Column(c.name, c.format, unit=c.unit, dim=c.dim) for c in columns(ROWS)
              if c.name != "STRINGS"]
    empty = fits.BinTableHDU.from_columns(shapes, nrows=0, name="EMPTY")
    picture = fits.ImageHDU(np.zeros((2, 2), np.int16), name="PICTURE")
    longname = fits.BinTableHDU.from_columns(
        [fits.Column(LONG_NAMES[0], "J", array=np.arange(ROWS, dtype=np.int32)),
         fits.Column(LONG_NAMES[1], "E", unit="u" * 68, array=np.arange(ROWS, dtype=np.float32))],
        name="LONGNAME")
    fits.HDUList([fits.PrimaryHDU(), table, empty, picture, longname]).writeto(path,
                                                                               overwrite=True)
    # Scaling cards added to the header alone, the stored integers untouched.
    with fits.open(path, mode="update") as hdul:
        for hdu in hdul[1:3]:
            names = [card for card in hdu.columns.names]
            hdu.header.insert("TFORM%d" % (names.index("SCALED") + 1),
                              ("TSCAL%d" % (names.index("SCALED") + 1), 2), after=True)
            hdu.header.insert("TSCAL%d" % (names.index("SCALED") + 1),
                              ("TZERO%d" % (names.index("SCALED") + 1), 10), after=True)
            hdu.header.insert("TFORM%d" % (names.index("HALVES") + 1),
                              ("TSCAL%d" % (names.index("HALVES") + 1), 0.5), after=True)
            hdu.header.insert("TFORM%d" % (names.index("INT8") + 1),
                              ("TZERO%d" % (names.index("INT8") + 1), -128), after=True)


def elements(hdu, name):
    """The column's elements of all rows in FITS order, as astropy reads them."""
    values = hdu.data[name]
    column = hdu.columns[name]
    if column.format.upper().endswith("A20") and "60A20" in column.format.upper():
        # One string of 60 to astropy; three of 20 to the table.
        out = []
        for text in values:
            text = text.ljust(60)
            out.extend(text[i:i + 20].split("\0")[0].rstrip() for i in (0, 20, 40))
        return out
    flat = np.asarray(values).reshape(-1) if np.ndim(values) else [values]
    return [x.split("\0")[0].rstrip() if isinstance(x, str) else x.item() for x in flat]


def undefined_integers(hdu, column):
    """Flags of the elements equal to TNULLn of an integer column that the
    table holds as doubles (scaled by a fraction or past 32 bits); None
    for any other column."""
    scaled = column.bscale not in (None, 1) or column.bzero not in (None, 0)
    if column.null is None or not scaled or column.format.upper()[-1] not in "BIJ":
        return None
    return list(np.asarray(hdu.data.base[column.name]).reshape(-1) == column.null)


def same(want, got, undefined):
    if isinstance(want, str):
        return isinstance(got, str) and want == got.rstrip(" ")
    if want is None or (isinstance(want, float) and not math.isfinite(want)):
        want = undefined
    return float(want) == float(got) and math.copysign(1, want) == math.copysign(1, got)


def same_bits(want, got):
    """Equal to the bit (-0.0 is not 0.0), every NaN counting as undefined."""
    if isinstance(want, str):
        return isinstance(got, str) and want == got.rstrip(" ")
    if isinstance(want, float) and not math.isfinite(want):
        return isinstance(got, float) and math.isnan(got)
    if isinstance(want, float) and isinstance(got, float):
        return np.float64(want).tobytes() == np.float64(got).tobytes()
    # A scaled column read as floats, written as the integers it holds.
    return float(want) == float(got)


def compare(path, extname, extver, dump):
    with open(dump) as handle:
        table = json.load(handle)
    bad = []
    with fits.open(path) as hdul:
        hdu = hdul[(extname, int(extver))]
        for column in hdu.columns:
            if column.name not in table:
                bad.append("column %s is missing" % column.name)
                continue
            want = elements(hdu, column.name)
            flags = undefined_integers(hdu, column)
            if flags is not None:
                want = [None if flag else w for w, flag in zip(want, flags)]
            got = table[column.name]
            scaled = column.bscale not in (None, 1) or column.bzero not in (None, 0)
            undefined = (FLOAT_NULL_READ if column.format.upper().endswith("E") and not scaled
                         else DOUBLE_NULL_READ)
            if len(want) != len(got) or not all(same(w, g, undefined) for w, g in zip(want, got)):
                bad.append("%s: astropy reads %r, the table holds %r" % (column.name, want, got))
    return bad


def roundtrip(original, new, extname, source="ALLTYPES"):
    bad = []
    with fits.open(original) as old, fits.open(new, checksum=True) as written:
        source = old[(source, 1)]
        names = [hdu.header.get("EXTNAME") for hdu in written]
        if names.count(extname) != 1:
            bad.append("EXTNAME values %r hold %s not once" % (names, extname))
            return bad
        hdu = written[extname]
        if list(hdu.header.keys()).count("EXTNAME") != 1:
            bad.append("the header has %d EXTNAME cards" % list(hdu.header.keys()).count("EXTNAME"))
        if hdu.verify_checksum() != 1 or hdu.verify_datasum() != 1:
            bad.append("CHECKSUM or DATASUM does not verify")
        if len(hdu.data) != len(source.data):
            bad.append("%d rows, not %d" % (len(hdu.data), len(source.data)))
        for column in source.columns:
            want = elements(source, column.name)
            got = elements(hdu, column.name)
            if len(want) != len(got) or not all(same_bits(w, g) for w, g in zip(want, got)):
                bad.append("%s: written %r, read back %r" % (column.name, want, got))
    return bad


def bits(path, extname):
    with fits.open(path, checksum=True) as hdul:
        hdu = hdul[extname]
        if hdu.verify_checksum() != 1 or hdu.verify_datasum() != 1:
            print("CHECKSUM or DATASUM does not verify", file=sys.stderr)
            return 1
        raw = hdu.data.view(np.ndarray)
        for column in hdu.columns:
            values = np.ascontiguousarray(raw[column.name])
            print(column.name, values.astype(values.dtype.newbyteorder(">")).tobytes().hex())
        nulls = [str(n) for n in range(1, len(hdu.columns) + 1) if "TNULL%d" % n in hdu.header]
        print("TNULL", *nulls)
    return 0


def main(argv):
    command = argv[1]
    if command == "make":
        make(argv[2])
        return 0
    if command == "bits":
        return bits(argv[2], argv[3])
    bad = compare(*argv[2:6]) if command == "compare" else roundtrip(*argv[2:6])
    for line in bad:
        print(line, file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
