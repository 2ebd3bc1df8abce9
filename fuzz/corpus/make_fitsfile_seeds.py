#!/usr/bin/python3
"""Writes the seed files of fuzz_fitsfile into corpus/fitsfile/: small FITS
files of the kinds the test suite makes -- a primary HDU with an image
extension and a binary table of every column type fyr moves (vector cells,
strings), a table of zero rows, and two damaged files. Run it again only to
change the seeds; the files are committed."""
import os
import numpy as np
from astropy.io import fits

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fitsfile")
os.makedirs(here, exist_ok=True)

primary = fits.PrimaryHDU()
primary.header["OBJECT"] = "M31"
image = fits.ImageHDU(np.arange(12, dtype=np.int16).reshape(3, 4), name="SCI")
columns = [
    fits.Column(name="J", format="J", array=np.array([1, -2, 2147483647], dtype=np.int32)),
    fits.Column(name="D", format="D", array=np.array([1.5, np.nan, -np.inf])),
    fits.Column(name="A", format="8A", array=np.array(["one", "two", "three"])),
    fits.Column(name="E", format="3E", dim="(3)", array=np.ones((3, 3), dtype=np.float32)),
    fits.Column(name="I", format="I", array=np.array([1, 2, 3], dtype=np.int16)),
    fits.Column(name="B", format="B", array=np.array([0, 127, 255], dtype=np.uint8)),
    fits.Column(name="V", format="6E", dim="(2,3)", array=np.zeros((3, 3, 2), dtype=np.float32)),
]
table = fits.BinTableHDU.from_columns(columns, name="WCS-TAB")
table.header["EXTVER"] = 1
table.header["TSCAL5"] = 2.0
table.header["TZERO5"] = 10.0
fits.HDUList([primary, image, table]).writeto(os.path.join(here, "three_hdus.fits"),
                                              overwrite=True)

empty = fits.BinTableHDU.from_columns(
    [fits.Column(name="X", format="D", array=np.array([], dtype=np.float64))], name="EMPTY")
fits.HDUList([fits.PrimaryHDU(), empty]).writeto(os.path.join(here, "zero_rows.fits"),
                                                 overwrite=True)

# Two files the library refuses before CFITSIO reads them: a column name
# that is unquoted text of 70 characters, and a table header that the end of
# the file cuts inside a block.
with open(os.path.join(here, "zero_rows.fits"), "rb") as made:
    data = bytearray(made.read())
at = data.index(b"TTYPE1  = ")
data[at:at + 80] = b"TTYPE1  = " + b"N" * 70
with open(os.path.join(here, "unquoted_name.fits"), "wb") as out:
    out.write(data)
with open(os.path.join(here, "three_hdus.fits"), "rb") as made:
    data = made.read()
at = data.index(b"XTENSION= 'BINTABLE'")
with open(os.path.join(here, "cut_header.fits"), "wb") as out:
    out.write(data[:at + 800])

# A table of variable-length arrays (object arrays, as astropy writes them),
# and copies whose descriptors point outside the heap or whose heap runs
# past the end of the file.
rows = [np.arange(n, dtype=np.int32) for n in (0, 3, 1, 5)]
variable = fits.BinTableHDU.from_columns([
    fits.Column(name="PJ", format="PJ()", array=np.array(rows, dtype=object)),
    fits.Column(name="QD", format="QD()",
                array=np.array([r.astype(np.float64) / 2 for r in rows], dtype=object)),
    fits.Column(name="PA", format="PA()", array=np.array(["", "abc", "d", "efghi"])),
], name="VLA")
fits.HDUList([fits.PrimaryHDU(), variable]).writeto(os.path.join(here, "variable.fits"),
                                                    overwrite=True)
with open(os.path.join(here, "variable.fits"), "rb") as made:
    data = bytearray(made.read())
start = (data.index(b"END" + b" " * 77, 2880) // 2880 + 1) * 2880
outside = bytearray(data)
outside[start + 8 + 4:start + 8 + 8] = (10 ** 6).to_bytes(4, "big")  # row 1 of QD: its length
with open(os.path.join(here, "variable_outside.fits"), "wb") as out:
    out.write(outside)
at = data.index(b"PCOUNT  = ")
large = bytearray(data)
large[at:at + 80] = ("PCOUNT  = %20d" % 10 ** 7).ljust(80).encode()
with open(os.path.join(here, "variable_large_heap.fits"), "wb") as out:
    out.write(large)
