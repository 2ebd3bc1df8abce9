#!/usr/bin/python3
"""Prints the header of one HDU as astropy reads it, one card a line.

    header_fidelity.py FILE HDU

HDU counts from 0 (the primary). Each line is the keyword, a tab and the
value: strings as they stand (a long string carried on CONTINUE cards
comes out joined, quotes undone), logicals as T or F, numbers in Python's
repr, the text of COMMENT, HISTORY and blank cards. A test compares these
lines between the header it read and the one it wrote, so both readers --
CFITSIO and astropy -- must agree that nothing was lost or changed.

Exits 2 when astropy cannot be imported or the file cannot be read.
"""
import sys
import warnings


def shown(value):
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, str):
        return value
    return repr(value)


def main(argv):
    if len(argv) != 3:
        print("usage: header_fidelity.py FILE HDU", file=sys.stderr)
        return 2
    try:
        from astropy.io import fits
    except ImportError as error:
        print(f"astropy is missing: {error}", file=sys.stderr)
        return 2
    # Non-standard cards are the point of some fixtures: keep astropy quiet
    # about them, so that only the cards reach the output.
    warnings.simplefilter("ignore")
    try:
        with fits.open(argv[1]) as hdus:
            for card in hdus[int(argv[2])].header.cards:
                print(f"{card.keyword}\t{shown(card.value)}")
    except (OSError, IndexError, ValueError) as error:
        print(f"cannot read {argv[1]}: {error}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
