# Makes DIR/PAGE.3, the manual page of the Fortran routines, from
# FYR_INTERFACES, the one place they are declared:
#
#   !  FYR_INTERFACES: ...          the opening comment: the description
#         INTERFACE
#   !  File access                  a group: its first line the title,
#   !  ...                          continued by the lines that begin in
#                                   lower case, the others its text
#   !  FYR_OPEN: opens ...          the routine's comment, from the line
#   !    MODE 'READ' ...            that begins with its name and ":"
#           SUBROUTINE FYR_OPEN( PATH, MODE, FUNIT, BLOCKF, STATUS )
#             CHARACTER(LEN=*), INTENT(IN) :: PATH, MODE
#             ...
#           END SUBROUTINE FYR_OPEN
#
# Each routine is shown as it is called, then its comment, then each
# argument in the order of the call with its type and intent as the
# interface declares them. The comment lines between one routine and the
# comment of the next open a new group. Every page named in a comment as
# NAME(3) is listed under SEE ALSO.
#
#   awk -v dir=DIR -v page=fyr_fortran -v version=0.1.0 [-v list=1]
#       -f manpage_roff.awk -f fortran_manpage.awk FYR_INTERFACES
#
# With `list` set nothing is written: the routines that have their
# comment are printed, one a line, for the test that every Fortran entry
# point of the libraries is documented.
#
# Written for POSIX awk (mawk, gawk).

BEGIN {
    state = "top"
    ntop = 0
    npending = 0
    nseen = 0
    file = dir "/" page ".3"
}

# The text of a comment line: "!  text" gives "text".
function commentText(line) {
    sub(/^! ?/, "", line)
    sub(/^ /, "", line)
    return line
}

# `text` with each run of blanks made one, and none at either end.
function squeezed(text) {
    gsub(/[ \t]+/, " ", text)
    sub(/^ /, "", text)
    sub(/ $/, "", text)
    return text
}

# The pages that `text` names as NAME(3), kept in the order first seen.
function notePages(text,    name) {
    while (match(text, /[A-Za-z_][A-Za-z0-9_]*\(3\)/)) {
        name = substr(text, RSTART, RLENGTH - 3)
        text = substr(text, RSTART + RLENGTH)
        if (!(name in named) && name != page) {
            named[name] = 1
            pages[++npages] = name
        }
    }
}

# A line of a comment's prose, to be filled: its leading blanks would
# break the line.
function prose(text) {
    notePages(text)
    sub(/^ +/, "", text)
    return text == "" ? ".PP" : roff(text)
}

function writeTop(    i) {
    heading(file, page, page, "the Fortran routines of fyr and its services")
    printf ".SH SYNOPSIS\n.nf\n.B INCLUDE 'FYR_PAR'\n.B INCLUDE 'FYR_INTERFACES'\n.fi\n" > file
    printf "or, in free-form source,\n.nf\n.B USE FYR\n.fi\n.SH DESCRIPTION\n" > file
    for (i = 1; i <= ntop; ++i) print prose(top[i]) > file
    print ".SH ROUTINES" > file
}

state == "top" {
    if ($0 ~ /^!/) {
        top[++ntop] = commentText($0)
    } else if ($0 ~ /^[ \t]+INTERFACE[ \t]*$/) {
        if (!list) writeTop()
        state = "between"
    }
    next
}

state == "between" && /^!/ {
    pending[++npending] = commentText($0)
    next
}

# A routine's first line, continued while it ends in "&".
state == "between" && /^[ \t]+([A-Z]+[ \t]+)?(SUBROUTINE|FUNCTION)[ \t]/ {
    statement = $0
    state = "statement"
}

state == "statement" {
    if (statement != $0) statement = statement " " $0
    if (statement ~ /&[ \t]*$/) {
        sub(/&[ \t]*$/, "", statement)
        next
    }
    gsub(/&/, "", statement)
    startRoutine(squeezed(statement))
    state = "routine"
    next
}

# The routine's name, kind, arguments and comment; the group its comment
# opens.
function startRoutine(text,    i, k, open, arguments) {
    kind = text
    sub(/\(.*/, "", kind)
    routine = kind
    sub(/.* /, "", routine)
    sub(/ [A-Z0-9_]+$/, "", kind)
    arguments = text
    sub(/^[^(]*\(/, "", arguments)
    sub(/\).*$/, "", arguments)
    gsub(/ /, "", arguments)
    narguments = (arguments == "" ? 0 : split(arguments, argument, ","))
    for (k in declared) delete declared[k]
    ndoc = 0
    open = npending + 1
    for (i = 1; i <= npending; ++i)
        if (index(pending[i], routine ":") == 1) {
            open = i
            break
        }
    ngroup = 0
    for (i = 1; i < open; ++i) group[++ngroup] = pending[i]
    for (i = open; i <= npending; ++i) doc[++ndoc] = pending[i]
    npending = 0
}

# A declaration: each name it declares, with its dimensions, keeps the
# type and intent.
state == "routine" && /::/ {
    text = squeezed($0)
    type = text
    sub(/ *::.*/, "", type)
    names = text
    sub(/.*:: */, "", names)
    while (names != "") {
        if (match(names, /^[A-Z0-9_]+(\([^)]*\))?/)) {
            shape = substr(names, 1, RLENGTH)
            names = substr(names, RLENGTH + 1)
        } else {
            shape = names
            names = ""
        }
        sub(/^ *, */, "", names)
        key = shape
        sub(/\(.*/, "", key)
        declared[key] = type
        shapes[key] = shape
    }
    next
}

state == "routine" && /^[ \t]+END[ \t]+(SUBROUTINE|FUNCTION)/ {
    if (ndoc) {
        ++nseen
        if (list) print routine
    }
    if (!list) writeRoutine()
    state = "between"
    next
}

# Lines of a group title, comment and argument list; the arguments' names
# padded to one width.
function writeRoutine(    i, width, shown, call, text, title) {
    if (ngroup) {
        while (ngroup && group[1] == "") shiftGroup()
        if (ngroup) {
            title = group[1]
            for (i = 2; i <= ngroup && group[i] ~ /^[a-z]/; ++i) title = title " " group[i]
            printf ".SS\n%s\n", roff(title) > file
            for (; i <= ngroup; ++i) print prose(group[i]) > file
        }
    }
    call = routine "("
    for (i = 1; i <= narguments; ++i) call = call (i > 1 ? ", " : " ") argument[i]
    call = call (narguments ? " )" : ")")
    printf ".PP\n.B\n%s\n.RS\n", roff(kind == "SUBROUTINE" ? "CALL " call : kind " " call) > file
    for (i = 1; i <= ndoc; ++i) {
        text = doc[i]
        if (i == 1) sub(/^[A-Z0-9_]+: /, "", text)
        print prose(text) > file
    }
    width = 0
    for (i = 1; i <= narguments; ++i) {
        shown = (argument[i] in shapes) ? shapes[argument[i]] : argument[i]
        if (length(shown) > width) width = length(shown)
    }
    if (narguments) print (ndoc ? ".sp\n" : "") ".nf" > file
    for (i = 1; i <= narguments; ++i) {
        shown = (argument[i] in shapes) ? shapes[argument[i]] : argument[i]
        printf "  %-" width "s  %s\n", shown, declared[argument[i]] > file
    }
    if (narguments) print ".fi" > file
    print ".RE" > file
    for (i in shapes) delete shapes[i]
}

function shiftGroup(    i) {
    for (i = 1; i < ngroup; ++i) group[i] = group[i + 1]
    --ngroup
}

END {
    if (list) exit
    print ".SH SEE ALSO" > file
    for (i = 1; i <= npages; ++i) printf ".BR %s (3)%s\n", pages[i], (i < npages ? "," : "") > file
    close(file)
}
