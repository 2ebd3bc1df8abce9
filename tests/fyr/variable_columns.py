"""Tables of variable-length arrays, made and checked by astropy for the
table routines' tests.

    variable_columns.py make FILE
        writes FILE: an empty primary HDU and VLA, columns astropy writes
        from object arrays of numpy arrays (int8 to int64, float32 with NaN,
        float64, complex, strings; not bool, which astropy writes as bytes 1
        and 0 that fitsverify refuses), rows of no elements among them,
        with 'P' and 'Q' descriptors.
    variable_columns.py same ORIGINAL COPY EXTNAME
        checks that the EXTNAME extension of COPY holds the columns of the
        one of ORIGINAL: the same names and formats (the most elements of a
        row too; a repeat count of 1 or none alike), and in each row the same elements (a NaN compares by its
        bits), and valid CHECKSUM and DATASUM. The heaps may be laid out
        apart.

Exit status 0 when all is well; otherwise each difference on stderr, exit 1.
"""

import sys

import numpy as np
from astropy.io import fits

from table_types import run

ROWS = 40


def rows_of(dtype, make):
    lengths = [0 if r % 5 == 0 else (r * 3) % 11 for r in range(ROWS)]
    return np.array([make(r, n).astype(dtype) for r, n in enumerate(lengths)] + [None],
                    dtype=object)[:-1]


def variable_table():
    ints = lambda r, n: np.arange(n) * (r + 1) - 3
    reals = lambda r, n: np.where(np.arange(n) % 4 == 3, np.nan, np.arange(n) / (r + 1))
    cols = [
        fits.Column("PB", "PB()", array=rows_of(np.uint8, lambda r, n: np.arange(n) + r)),
        fits.Column("PI", "PI()", array=rows_of(np.int16, ints)),
        fits.Column("PJ", "PJ()", array=rows_of(np.int32, ints)),
        fits.Column("PK", "PK()", array=rows_of(np.int64, lambda r, n: ints(r, n) * 2**40)),
        fits.Column("PE", "PE()", array=rows_of(np.float32, reals)),
        fits.Column("PD", "PD()", array=rows_of(np.float64, reals)),
        fits.Column("QD", "QD()", array=rows_of(np.float64, reals)),
        fits.Column("PM", "PM()", array=rows_of(np.complex128, lambda r, n: ints(r, n) * 1j)),
        fits.Column("PA", "PA()",
                    array=np.array(["abcdefghij"[: r % 11] for r in range(ROWS)])),
    ]
    return fits.BinTableHDU.from_columns(cols, name="VLA")


def make(path):
    fits.HDUList([fits.PrimaryHDU(), variable_table()]).writeto(path, overwrite=True)


def variable_differences(column, other, want, got):
    bad = []
    # '1PJ(10)' and 'PJ(10)' are one format.
    form = lambda c: str(c.format).lstrip("1")
    if form(other) != form(column):
        bad.append("%s: format %s, not %s" % (column.name, other.format, column.format))
    for row, (a, b) in enumerate(zip(want.data[column.name], got.data[column.name])):
        a, b = np.asarray(a), np.asarray(b)
        if a.shape != b.shape or a.tobytes() != b.tobytes():
            bad.append("%s row %d: written %r, read back %r" % (column.name, row, a, b))
            break
    return bad


if __name__ == "__main__":
    sys.exit(run(sys.argv, make, variable_differences))
