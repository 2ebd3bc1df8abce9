#!/usr/bin/env python3
"""Checks that the relative links of the project's Markdown pages resolve.

    check_links.py TOP

Reads README.md, CHANGELOG.md, CONTRIBUTING.md, the README.md of bench/,
fyr/, services/ and tests/, and every doc/*.md under TOP. A link [text](target) whose target is not a URL must name a file or
folder that exists, relative to the page; a #fragment must name a heading
of the page it points at, in the form the usual Markdown renderers give
(lower case, punctuation dropped, blanks as hyphens). Links inside code
(fenced blocks and `spans`) are not links. Prints each broken link as
page:line: target and exits 1 when there is any.
"""
import os
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def prose_lines(path):
    """(line number, text, text without code spans) of the page outside
    fenced and indented code."""
    fenced = False
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if not fenced and not line.startswith("    "):
                yield number, line, re.sub(r"`[^`]*`", "", line)


def anchor(heading):
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    for _, line, _ in prose_lines(path):
        match = re.match(r"#{1,6}\s+(.*)", line)
        if match:
            found.add(anchor(match.group(1)))
    return found


def main(top):
    pages = ["README.md", "CHANGELOG.md", "CONTRIBUTING.md"]
    pages += [os.path.join(folder, "README.md") for folder in ("bench", "fyr", "services", "tests")]
    doc = os.path.join(top, "doc")
    pages += sorted(os.path.join("doc", name) for name in os.listdir(doc) if name.endswith(".md"))
    broken = []
    for page in pages:
        path = os.path.join(top, page)
        for number, _, line in prose_lines(path):
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                name, _, fragment = target.partition("#")
                goal = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
                if not os.path.exists(goal):
                    broken.append(f"{page}:{number}: {target} (no such file)")
                elif fragment and (not goal.endswith(".md") or fragment not in anchors(goal)):
                    broken.append(f"{page}:{number}: {target} (no such heading)")
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
