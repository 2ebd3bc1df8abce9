"""Outside readers of the benchmark's table, each timed reading every
column into memory in native byte order (the best of three runs; of one
with --variable, where astropy takes a minute a run):

    astropy        astropy.io.fits, strings decoded to str
    astropy-bytes  the same with character_as_bytes=True
    fitsio         the fitsio package

    table_readers.py FILE EXTNAME [--variable]

With --variable the table has variable-length columns, and the readers are
astropy (each such column an object array of one array a row, as astropy
gives it), fitsio with its default vstorage="fixed" (a 2-D array padded to
the longest row) and fitsio-object (vstorage="object", an object array of
one array a row); no array of a row is converted further.

prints one line "name seconds" for each reader that /usr/bin/python3 has.
"""

import sys
import time

import numpy as np


def native(array):
    array = np.ascontiguousarray(array)
    if array.dtype.byteorder not in "=|":
        array = array.astype(array.dtype.newbyteorder("="))
    return array


def astropy_reader(as_bytes):
    from astropy.io import fits

    def read(path, extname):
        with fits.open(path, memmap=False, character_as_bytes=as_bytes) as hdul:
            data = hdul[extname].data
            return [native(data[name]) for name in data.columns.names]

    return read


def fitsio_reader(vstorage):
    def read(path, extname):
        import fitsio

        with fitsio.FITS(path, vstorage=vstorage) as fits:
            data = fits[extname].read()
            return [native(data[name]) for name in data.dtype.names]

    return read


def best(read, path, extname, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        columns = read(path, extname)
        times.append(time.perf_counter() - start)
        del columns
    return min(times)


def main(path, extname, variable):
    if variable:
        readers = [("astropy", astropy_reader(False)), ("fitsio", fitsio_reader("fixed")),
                   ("fitsio-object", fitsio_reader("object"))]
    else:
        readers = [("astropy", astropy_reader(False)), ("astropy-bytes", astropy_reader(True)),
                   ("fitsio", fitsio_reader("fixed"))]
    for name, read in readers:
        try:
            seconds = best(read, path, extname, 1 if variable else 3)
        except ImportError:
            continue
        print(name, "%.6f" % seconds, flush=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], "--variable" in sys.argv[3:])
