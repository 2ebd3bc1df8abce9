#!/usr/bin/python3
"""Reads a tool's CSV or JSON output with Python's own csv and json modules,
so that a test sees what another program would read:

    check_formats.py csv|json FILE

CSV: one line a record, its fields joined by "|". JSON: the elements of a
top-level array one a line, or the members of a top-level object one a
line as "name: value", its "rows" one a line as "row: value"; values in
json.dumps form with sorted keys. A text the module refuses gives a line
"invalid: reason" and exit status 1.
"""

import csv
import json
import sys


def show(value):
    return json.dumps(value, sort_keys=True)


def main():
    form, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    try:
        if form == "csv":
            for record in csv.reader(text.splitlines(keepends=True), strict=True):
                print("|".join(record))
            return 0
        parsed = json.loads(text)
    except (ValueError, csv.Error) as refusal:
        print("invalid: %s" % refusal)
        return 1
    if isinstance(parsed, list):
        for element in parsed:
            print(show(element))
    else:
        for name in sorted(parsed):
            if name == "rows":
                for row in parsed[name]:
                    print("row: " + show(row))
            else:
                print(name + ": " + show(parsed[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
