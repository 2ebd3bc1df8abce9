"""The two manuals of each routine agree: the prologue of fyr/fyr_NAME.cpp
(the Fortran routine) and the block of its C function in fyr.h name the
same arguments with the same direction. The statuses are listed once, in
fyr.h: the prologue's status argument points there ("statuses as
fyrNAME, fyr.h"), and any status constant the prologue names is one that
fyr.h's block names.

Names that differ by binding only are mapped (funit is fptr, iprov is
prov). An object's identifier may be "Given" to the Fortran routine where
the C function has the object "Given and returned": the identifier is not
changed, the object is. Constants that are values rather than statuses
(FYR__NOLUN ...) are not compared. Routines without a C function
(fyr_fioer, fyr_hecho, fyr_hdate) have one manual and are not checked.

    check_prologues.py <source tree>
"""
import pathlib
import re
import sys

SECTIONS = ("Given and returned", "Given", "Returned")
RENAMED = {"funit": "fptr", "iprov": "prov"}
OBJECTS = {"fc", "table", "prov", "dataset"}
VALUES = {"FYR__NOLUN", "FYR__MXPTH", "FYR__HEDLEN", "FYR__FITSOK", "VOX__NULL", "KEL__NOOBJECT"}
C_NAMES = {"showheader": "ShowHeader"}


def arguments(lines):
    """[(name, section)] of a manual's Given/Returned lists, in order."""
    found, section = [], None
    for line in lines:
        heading = re.match(r"^(%s):\s*$" % "|".join(SECTIONS), line)
        if heading:
            section = heading.group(1)
        elif not line.startswith("  "):
            section = None
        elif section:
            name = re.match(r"^  ([a-z][a-z0-9]*)\s", line)
            if name:
                found.append((RENAMED.get(name.group(1), name.group(1)), section))
    return found


def statuses(lines):
    return set(re.findall(r"\b[A-Z]+__[A-Z0-9]+\b", "\n".join(lines))) - VALUES


def c_manuals(header):
    manuals = {}
    for block in re.finditer(r"/\* (fyr[A-Z][A-Za-z0-9]*): (.*?)\*/", header, re.S):
        manuals[block.group(1)] = [re.sub(r"^ \*( |$)", "", l) for l in block.group(2).split("\n")]
    return manuals


def fortran_manual(source):
    lines = []
    for line in source.read_text().split("\n"):
        if not line.startswith("//"):
            break
        lines.append(re.sub(r"^// ?", "", line))
    return lines


def c_name(routine):
    stem = routine[len("fyr_"):]
    return "fyr" + C_NAMES.get(stem, stem[:1].upper() + stem[1:])


def same_direction(fortran, c):
    (fname, fsection), (cname, csection) = fortran, c
    if fname != cname:
        return False
    return fsection == csection or (
        fname in OBJECTS and fsection == "Given" and csection == "Given and returned")


def differences(top):
    c = c_manuals((top / "fyr/include/fyr.h").read_text())
    found = []
    for source in sorted((top / "fyr").glob("fyr_*.cpp")):
        manual = fortran_manual(source)
        routine = re.match(r"(fyr_[a-z0-9]+): ", manual[0] if manual else "")
        if not routine or c_name(routine.group(1)) not in c:
            continue
        name, twin = routine.group(1), c_name(routine.group(1))
        fargs, cargs = arguments(manual), arguments(c[twin])
        fargs, cargs = sorted(fargs), sorted(cargs)
        if len(fargs) != len(cargs) or not all(map(same_direction, fargs, cargs)):
            found.append(f"{name} and {twin} differ in their arguments:\n"
                         f"  {source.name}: {fargs}\n  fyr.h: {cargs}")
        if f"statuses as {twin}, fyr.h" not in " ".join(manual):
            found.append(f"{source.name}: the status argument does not point to {twin} in fyr.h")
        extra = statuses(manual) - statuses(c[twin])
        if extra:
            found.append(f"{source.name} names statuses that {twin} in fyr.h does not: "
                         f"{sorted(extra)}")
    if not found and not c:
        found.append("no C function found in fyr.h")
    return found


if __name__ == "__main__":
    problems = differences(pathlib.Path(sys.argv[1]))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
