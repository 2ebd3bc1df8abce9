"""Checks with astropy the table that fortran_column_types writes.

    column_types.py FILE

The TYPES extension of FILE must hold, as astropy reads it, the elements
the Fortran program put: signed and unsigned 64-bit integers (the unsigned
column as TZEROn 2**63), logicals with the third undefined (a 0 byte in the
file, which astropy reads as False: the bytes are read from the file
itself), 12-bit cells and complex pairs; and the header cards the program
set, changed and deleted. Exit status 0 when all is well; otherwise each
difference on stderr, exit 1.
"""

import sys

import numpy as np
from astropy.io import fits

ROWS = 3


def differences(path):
    with fits.open(path) as hdul:
        hdu = hdul["TYPES"]
        data, header = hdu.data, hdu.header
        want = {
            "BIG": np.array([-2**63, 0, 2**53 + 1], np.int64),
            "UBIG": np.array([0, 2**63, 2**64 - 1], np.uint64),
            "CPLX": np.array([[1.5 - 2j, 0j], [-1e30 + 1e-30j, 3 + 4j], [-0.5 + 0.25j, 7 - 7j]],
                             np.complex64),
            "DCPLX": np.array([1e300 - 1e-300j, complex(0, -0.0), -2.5 + 9007199254740993j],
                              np.complex128),
        }
        bits = [[1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1], [0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0],
                [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]]
        want["BITS"] = np.array(bits, np.bool_)
        for name, values in want.items():
            got = np.asarray(data[name])
            # astropy keeps the file's byte order: the type must agree, not the order.
            same_type = got.dtype.newbyteorder("=") == values.dtype.newbyteorder("=")
            if not same_type or not np.array_equal(got, values):
                yield f"{name}: want {values!r} got {got!r}"
        if header.get("TZERO2") != 2**63:
            yield f"TZERO2: want 2**63 got {header.get('TZERO2')!r}"
        offset, width = hdu.fileinfo()["datLoc"], header["NAXIS1"]
        hdul.close()
    with open(path, "rb") as file:
        file.seek(offset)
        rows = file.read(width * ROWS)
    # FLAG is column 3, after two 8-byte columns.
    flags = bytes(rows[row * width + 16] for row in range(ROWS))
    if flags != b"TF\0":
        yield f"FLAG bytes: want b'TF\\x00' got {flags!r}"
    cards = [
        ("OBSERVER", "Humason"),
        ("ORIGIN", "fyr"),
    ]
    for key, value in cards:
        if header.get(key) != value:
            yield f"{key}: want {value!r} got {header.get(key)!r}"
    if "TDISP1" in header or "TDISP5" in header:
        yield "TDISPn were deleted but are in the file"
    if "Made by fortran_column_types." not in str(header.get("HISTORY", "")):
        yield "the HISTORY card is missing"


def main():
    failed = False
    for text in differences(sys.argv[1]):
        print(text, file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
