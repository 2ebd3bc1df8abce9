#!/usr/bin/python3
"""Says, for the primary header of each file, what astropy finds in it.

    wcs_remnant.py FILE...

For each file: a line "== FILE", a line "descriptions N" with the number of
world coordinate descriptions astropy.wcs finds (every informal extension
admitted, as by default), a line "sip yes" or "sip no", and then one line
per card that is not structural: the keyword, a tab and the value (strings
as they stand, logicals as T or F, numbers in Python's repr, an undefined
value as "(undefined)"). A test compares the cards of a header before and
after cleaning, and checks that what is left holds no description.

Exits 2 when astropy cannot be imported or a file cannot be read.
"""
import sys

from header_fidelity import astropy_fits, shown

STRUCTURAL = {"SIMPLE", "BITPIX", "EXTEND", "XTENSION", "PCOUNT", "GCOUNT"}


def main(argv):
    if len(argv) < 2:
        print("usage: wcs_remnant.py FILE...", file=sys.stderr)
        return 2
    fits = astropy_fits()
    if fits is None:
        return 2
    from astropy import wcs
    for path in argv[1:]:
        try:
            header = fits.getheader(path, 0)
        except (OSError, ValueError) as error:
            print(f"cannot read {path}: {error}", file=sys.stderr)
            return 2
        print(f"== {path}")
        try:
            print(f"descriptions {len(wcs.find_all_wcs(header))}")
        except Exception as error:  # astropy's own failure is an answer too
            print(f"descriptions unreadable: {type(error).__name__}")
        try:
            print("sip yes" if wcs.WCS(header).sip is not None else "sip no")
        except Exception as error:
            print(f"sip unreadable: {type(error).__name__}")
        for card in header.cards:
            keyword = card.keyword
            if keyword in STRUCTURAL or keyword.startswith("NAXIS"):
                continue
            print(f"{keyword}\t{shown(card.value)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
