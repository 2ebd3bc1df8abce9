"""Tables of the column types beyond the six first ones, made and checked by
astropy for the table routines' tests.

    table_types.py make FILE
        writes FILE: an empty primary HDU, NUMPY (columns astropy writes from
        numpy int64, uint64, bool, complex64 and complex128 arrays, scalars
        and shaped cells) and EVENTS (an event list: TIME, PHA and a 32-bit
        STATUS flag column).
    table_types.py same ORIGINAL COPY EXTNAME
        checks that the EXTNAME extension of COPY holds the columns of the
        one of ORIGINAL: the same names, formats, shapes and stored bytes
        (astropy's raw records; a complex NaN compares by its bits), and
        valid CHECKSUM and DATASUM. A scaled column (but an unsigned one) is
        held as doubles: its values compare as stored x TSCALn + TZEROn in
        double precision (astropy cannot scale every 64-bit column itself).

Exit status 0 when all is well; otherwise each difference on stderr, exit 1.
"""

import sys

import numpy as np
from astropy.io import fits

ROWS = 7


def numpy_table():
    n = ROWS
    take = lambda values, dtype: np.resize(np.array(values, dtype=dtype), n)
    complexes = [1.5 - 2j, complex(np.nan, 0), complex(-0.0, np.inf), 3e38 + 1e-40j, 0j]
    cols = [
        fits.Column("ID", "K", array=take([-2**63, 2**63 - 1, 0, -1, 2**53 + 1], np.int64)),
        fits.Column("COUNT", "K", bzero=2**63,
                    array=take([0, 2**64 - 1, 2**63, 1, 2**63 - 1], np.uint64)),
        fits.Column("GOOD", "L", array=take([True, False, True, True, False], np.bool_)),
        fits.Column("Z", "C", array=take(complexes, np.complex64)),
        fits.Column("ZZ", "M", array=take(complexes, np.complex128)),
        fits.Column("GRID", "6K", dim="(3,2)",
                    array=np.arange(6 * n, dtype=np.int64).reshape(n, 2, 3) - 2**40),
        fits.Column("MASK", "4L", dim="(2,2)",
                    array=(np.arange(4 * n).reshape(n, 2, 2) % 3 == 0)),
        fits.Column("ZV", "2M", array=np.arange(2 * n, dtype=np.complex128).reshape(n, 2) * 1j),
    ]
    return fits.BinTableHDU.from_columns(cols, name="NUMPY")


def events_table():
    n = 1000
    rng = np.random.default_rng(5)
    flags = rng.integers(0, 2, size=(n, 32)).astype(np.bool_)
    cols = [
        fits.Column("TIME", "D", unit="s", array=np.linspace(0, 100, n)),
        fits.Column("PHA", "J", array=rng.integers(0, 4096, n).astype(np.int32)),
        fits.Column("STATUS", "32X", array=flags),
    ]
    return fits.BinTableHDU.from_columns(cols, name="EVENTS")


def make(path):
    fits.HDUList([fits.PrimaryHDU(), numpy_table(), events_table()]).writeto(path,
                                                                          overwrite=True)


def compare(original, copy, extname, column_differences):
    """The differences between the EXTNAME extensions of ORIGINAL and COPY:
    their checksums, their rows, the columns ORIGINAL has, and what
    column_differences(column, other, want, got) finds in each of them."""
    bad = []
    with fits.open(original) as old, fits.open(copy, checksum=True) as new:
        want = old[extname]
        got = new[extname]
        if got.verify_checksum() != 1 or got.verify_datasum() != 1:
            bad.append("CHECKSUM or DATASUM does not verify")
        if len(want.data) != len(got.data):
            bad.append("%d rows, not %d" % (len(got.data), len(want.data)))
            return bad
        for column in want.columns:
            if column.name not in got.columns.names:
                bad.append("column %s is missing" % column.name)
                continue
            bad += column_differences(column, got.columns[column.name], want, got)
    return bad


def run(argv, make, column_differences):
    """The command line of a table script: make FILE, or same ORIGINAL COPY
    EXTNAME."""
    if argv[1] == "make":
        make(argv[2])
        return 0
    bad = compare(*argv[2:5], column_differences)
    for line in bad:
        print(line, file=sys.stderr)
    return 1 if bad else 0


def fixed_differences(column, other, want, got):
    if column.bzero not in (None, 0, 2**63) or column.bscale not in (None, 1):
        stored = np.asarray(want.data.view(np.ndarray)[column.name], np.float64)
        a = stored * (column.bscale or 1) + (column.bzero or 0)
        b = np.asarray(got.data[column.name], np.float64)
        if a.tobytes() != b.tobytes():
            return ["%s: scaled %r, read back %r" % (column.name, a, b)]
        return []
    bad = []
    if (other.format, other.dim, other.bzero) != (column.format, column.dim, column.bzero):
        bad.append("%s: format %r %r %r, not %r %r %r"
                   % (column.name, other.format, other.dim, other.bzero, column.format,
                      column.dim, column.bzero))
    raw = lambda hdu: np.ascontiguousarray(hdu.data.view(np.ndarray)[column.name])
    a, b = raw(want), raw(got)
    if a.tobytes() != b.tobytes():
        bad.append("%s: written %r, read back %r" % (column.name, a, b))
    return bad


if __name__ == "__main__":
    sys.exit(run(sys.argv, make, fixed_differences))
