#!/usr/bin/python3
"""Runs the runnable examples of the docs and compares their output.

    check_examples.py TOP TOOLS_DIR

A runnable example in a Markdown page (README.md and doc/*.md under TOP)
is a fenced block whose info string is `console`; in a manual page
(tools/*.1) it is the text between a line `.\\" runnable` and a line
`.\\" end runnable`, whose request lines (`.nf`, `.fi`, ...) are passed
over and whose escapes `\\-`, `\\e`, `\\(aq` and `\\&` are undone. In both,
a line beginning with `$ ` is a command and the lines after it, up to the
next command or the example's end, are what it prints on standard output.

Each command is run by /bin/sh in a temporary folder that holds the sample
files the examples name (made here with astropy), with TOOLS_DIR first on
PATH; its standard output must equal the text exactly (its exit status and
standard error are not compared). Prints a diff for each example that
differs and exits 1 when there is any, or when no example was found.
"""
import difflib
import glob
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from astropy.io import fits

MAN_ESCAPES = [("\\-", "-"), ("\\(aq", "'"), ("\\&", ""), ("\\e", "\\")]


def markdown_examples(path):
    """Yields (line, lines) for each console block of a Markdown page."""
    inside, start, lines = False, 0, []
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            line = line.rstrip("\n")
            if not inside and line.strip() == "```console":
                inside, start, lines = True, number, []
            elif inside and line.strip() == "```":
                inside = False
                yield start, lines
            elif inside:
                lines.append(line)


def unescape_man(line):
    for escape, text in MAN_ESCAPES:
        line = line.replace(escape, text)
    return line


def man_examples(path):
    """Yields (line, lines) for each runnable section of a manual page."""
    inside, start, lines = False, 0, []
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            line = line.rstrip("\n")
            if line.strip() == '.\\" runnable':
                inside, start, lines = True, number, []
            elif line.strip() == '.\\" end runnable':
                inside = False
                yield start, lines
            elif inside and not line.startswith("."):
                lines.append(unescape_man(line))


def commands(lines):
    """Splits an example into (command, expected output lines)."""
    runs = []
    for line in lines:
        if line.startswith("$ "):
            runs.append((line[2:], []))
        elif runs:
            runs[-1][1].append(line)
    return runs


def write_observation(path, object_name, second_time):
    """A primary with OBJECT, an image SCI and a binary table EVENTS."""
    primary = fits.PrimaryHDU()
    primary.header["OBJECT"] = (object_name, "target of the observation")
    primary.header["EXPTIME"] = (1200.0, "[s] exposure time")
    image = fits.ImageHDU(np.arange(12, dtype=np.int16).reshape(3, 4), name="SCI")
    events = fits.BinTableHDU.from_columns(
        [
            fits.Column(name="TIME", format="D", unit="s", array=[1.0, second_time, 5.0]),
            fits.Column(name="PHA", format="J", array=[10, 20, 30]),
        ],
        name="EVENTS",
    )
    fits.HDUList([primary, image, events]).writeto(path)


def make_samples(folder):
    """The sample files that the examples name."""
    write_observation(os.path.join(folder, "obs.fits"), "M31", 3.0)
    write_observation(os.path.join(folder, "run1.fits"), "M31", 3.0)
    write_observation(os.path.join(folder, "run2.fits"), "M32", 3.5)


def check(where, lines, folder, env):
    """Runs an example's commands; returns the number that differ."""
    failures = 0
    for command, expected in commands(lines):
        run = subprocess.run(
            ["/bin/sh", "-c", command], cwd=folder, env=env, capture_output=True, text=True
        )
        got = run.stdout.split("\n")
        if got and got[-1] == "":
            got.pop()
        if got != expected:
            failures += 1
            print(f"{where}: $ {command}")
            sys.stdout.writelines(
                difflib.unified_diff(
                    [l + "\n" for l in expected],
                    [l + "\n" for l in got],
                    "in the text",
                    "printed",
                )
            )
            if run.stderr:
                print("standard error:\n" + run.stderr)
    return failures


def main():
    top, tools = sys.argv[1], sys.argv[2]
    pages = [(p, markdown_examples) for p in [os.path.join(top, "README.md")]]
    pages += [(p, markdown_examples) for p in sorted(glob.glob(os.path.join(top, "doc", "*.md")))]
    pages += [(p, man_examples) for p in sorted(glob.glob(os.path.join(top, "tools", "*.1")))]
    env = dict(os.environ, PATH=os.path.abspath(tools) + os.pathsep + os.environ.get("PATH", ""))
    env["LC_ALL"] = "C"
    examples = failures = 0
    with tempfile.TemporaryDirectory() as folder:
        make_samples(folder)
        for path, examples_of in pages:
            for line, lines in examples_of(path):
                examples += 1
                failures += check(f"{os.path.relpath(path, top)}:{line}", lines, folder, env)
    if examples == 0:
        print("no runnable example found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
