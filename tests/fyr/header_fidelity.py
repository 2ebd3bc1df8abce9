#!/usr/bin/python3
"""Prints the header of one HDU as astropy reads it, one card a line.

    header_fidelity.py FILE HDU

HDU counts from 0 (the primary). Each line is the keyword, a tab and the
value: strings as they stand (a long string carried on CONTINUE cards
comes out joined, quotes undone), logicals as T or F, numbers in Python's
repr, an undefined value as "(undefined)", the text of COMMENT, HISTORY
and blank cards. A test compares these lines between the header it read
and the one it wrote, so both readers -- CFITSIO and astropy -- must agree
that nothing was lost or changed.

Exits 2 when astropy cannot be imported or the file cannot be read.

wcs_remnant.py takes shown() and astropy_fits() from here.
"""
import sys
import warnings


def shown(value):
    """A card's value as one line of text."""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, str):
        return value
    if type(value).__name__ == "Undefined":
        return "(undefined)"
    return repr(value)


def astropy_fits():
    """astropy.io.fits, or None (said on standard error) without astropy.

    Non-standard cards are the point of some fixtures: astropy's warnings
    about them are silenced, so that only the cards reach the output.
    """
    try:
        from astropy.io import fits
    except ImportError as error:
        print(f"astropy is missing: {error}", file=sys.stderr)
        return None
    warnings.simplefilter("ignore")
    return fits


def main(argv):
    if len(argv) != 3:
        print("usage: header_fidelity.py FILE HDU", file=sys.stderr)
        return 2
    fits = astropy_fits()
    if fits is None:
        return 2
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
