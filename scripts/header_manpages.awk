# Makes the section-3 manual pages of a C header whose functions each have
# a block comment of the layout of fyr.h:
#
#   /* fyrName: one line of purpose,
#    * possibly continued.
#    *
#    * Given:
#    *   ...
#    */
#   void fyrName(...);
#
# Every such block becomes DIR/fyrName.3: its purpose the NAME line, the
# prototype the SYNOPSIS, each heading at the left margin a subsection
# whose lines are kept as they are laid out in the header. A heading is a
# "Heading:" line, or one of Given, Returned, Reports, Notes or Status
# followed by a remark that may run on over the next lines up to the one
# that ends in ":" ("Reports (^N the column number):"). A block may name
# several functions ("/* kelGetFitsI, kelGetFitsS: ...") and be followed by
# their prototypes, one after another: each function then has a page of
# the whole block, the synopsis giving all of them. The #define lines and
# typedefs between a block and its first prototype (the constants and
# types the functions take) belong to the synopsis. The header's opening
# comment becomes DIR/PAGE.3: its first paragraph the NAME line, the rest
# the description, then a list of every function.
#
#   awk -v dir=DIR -v page=fyr -v version=0.1.0 [-v include=fyrenv/kel.h]
#       [-v prefix=fyrenv_] [-v seealso=TEXT] [-v related="fyr(3) ..."]
#       [-v list=1] -f manpage_roff.awk -f header_manpages.awk fyr.h
#
# `include` is the header as a program includes it (fyr.h by default);
# `prefix` is left out of the pages' names, so that the page of
# fyrenv_kelGetFitsS is kelGetFitsS.3, the name a program calls it by.
# `seealso` follows the reference to PAGE(3) at the end of every
# function's page; `related` are the pages that PAGE.3 names after the
# functions, with the overview pages of the headers its opening comment
# names (fyrenv/kel.h: fyrenv_kel(3)). With `list` set nothing is
# written: the names of the pages that would be (PAGE first, without
# ".3") are printed one a line, so that a build knows them from this
# reading of the header and no other.
#
# Written for POSIX awk (mawk, gawk); roff() and heading() are in
# manpage_roff.awk.

# The header's text of a comment line: " * text" gives "text".
function commentText(line) {
    sub(/^ \* ?/, "", line)
    sub(/^\/\* ?/, "", line)
    return line
}

# The last line of a heading that begins at body[i], 0 when none does: a
# "Heading:" line, or (in a function's block, `remarks` set) a heading
# word with a remark, over up to three lines at the left margin of which
# the last ends in ":".
function headingEnd(i, n, remarks,    j) {
    if (body[i] ~ /^[A-Z][A-Za-z ()]*:$/) return i
    if (!remarks || body[i] !~ /^(Given|Returned|Reports|Notes|Status)( \(|, )/) return 0
    for (j = i; j <= n && j < i + 3 && body[j] ~ /^[^ ]/; ++j)
        if (body[j] ~ /:$/) return j
    return 0
}

# Writes the lines body[1..n] into `file`: headings (see headingEnd) as
# subsections, the other lines unfilled, as laid out.
function writeBody(file, n, remarks,    i, j, last, text, open) {
    open = 0
    for (i = 1; i <= n; ++i) {
        text = body[i]
        last = headingEnd(i, n, remarks)
        if (last) {
            for (j = i + 1; j <= last; ++j) text = text " " body[j]
            i = last
            if (open) print ".fi" > file
            sub(/:$/, "", text)
            printf ".SS\n%s\n.nf\n", roff(text) > file
            open = 1
        } else if (text == "") {
            if (open) print ".sp" > file
        } else {
            if (!open) {
                print ".nf" > file
                open = 1
            }
            print roff(text) > file
        }
    }
    if (open) print ".fi" > file
}

BEGIN {
    if (include == "") include = "fyr.h"
    if (seealso == "") seealso = "for the conventions that every function of " include " follows."
    state = "top"
    nbody = 0
    nfunctions = 0
}

# The name of the function that a prototype declares, without `prefix`;
# "" for a statement that declares none (a typedef, a struct).
function declared(text,    name) {
    if (text ~ /^ *(typedef|struct|enum|union) / || !match(text, /[A-Za-z_][A-Za-z0-9_]*\(/)) return ""
    name = substr(text, RSTART, RLENGTH - 1)
    if (prefix != "" && index(name, prefix) == 1) name = substr(name, length(prefix) + 1)
    return name
}

# One page for each of the block's functions, their prototypes together.
# The purpose's first sentence is the NAME line; the sentences after it
# open the description.
function writePages(    k, file, names, first, rest) {
    names = ""
    for (k = 1; k <= nnames; ++k) names = names (k > 1 ? ", " : "") pagenames[k]
    first = purpose
    rest = ""
    if (match(first, /\. [A-Z]/)) {
        rest = substr(first, RSTART + 2) "."
        first = substr(first, 1, RSTART - 1)
    }
    for (k = 1; k <= nnames; ++k) {
        functions[++nfunctions] = pagenames[k]
        purposes[nfunctions] = first
        if (list) continue
        file = dir "/" pagenames[k] ".3"
        heading(file, pagenames[k], names, first)
        printf ".SH SYNOPSIS\n.nf\n.B #include <%s>\n.sp\n%s\n.fi\n", include, roff(prototype) > file
        print ".SH DESCRIPTION" > file
        if (rest != "") printf "%s\n.PP\n", roff(rest) > file
        writeBody(file, nbody, 1)
        printf ".SH SEE ALSO\n.BR %s (3)\n%s\n", page, seealso > file
        close(file)
    }
}

# The prototypes after a block, up to the first line that is none of
# theirs; that line is then looked at as any other.
state == "prototype" {
    if (statement == "" && nnames == 0 && $0 ~ /^#define /) {
        prototype = prototype (prototype == "" ? "" : "\n") $0
        next
    }
    if (statement == "" && ($0 == "" || $0 ~ /^(\/\*|#)/)) {
        writePages()
        state = "between"
    } else {
        prototype = prototype (prototype == "" ? "" : "\n") $0
        statement = statement " " $0
        if ($0 ~ /;$/) {
            if (declared(statement) != "") pagenames[++nnames] = declared(statement)
            statement = ""
        }
        next
    }
}

state == "top" {
    if ($0 ~ /^ \*\//) {
        ntop = nbody
        for (i = 1; i <= ntop; ++i) top[i] = body[i]
        nbody = 0
        state = "between"
    } else {
        body[++nbody] = commentText($0)
    }
    next
}

# The names of a block end at the first ": ", which may be on a later line
# ("/* kelGetFitsI, kelGetFitsK,\n * kelGetFitsD: ...").
function namesLine(text) {
    if (text ~ /: /) {
        purpose = text
        sub(/^[^:]*: /, "", purpose)
        state = "purpose"
    } else {
        state = "names"
    }
}

state == "between" && /^\/\* [a-z][A-Za-z0-9]*(: |,| \.\.\.)/ {
    nbody = 0
    namesLine(commentText($0))
    next
}

state == "names" {
    namesLine(commentText($0))
    next
}

function startPrototypes() {
    state = "prototype"
    prototype = ""
    statement = ""
    nnames = 0
}

state == "purpose" {
    text = commentText($0)
    if (text == "" || $0 ~ /^ \*\//) {
        sub(/\.$/, "", purpose)
        if ($0 ~ /^ \*\//) startPrototypes()
        else state = "block"
    } else {
        purpose = purpose " " text
    }
    next
}

state == "block" {
    if ($0 ~ /^ \*\//) {
        startPrototypes()
    } else {
        body[++nbody] = commentText($0)
    }
    next
}

# Adds to also[] the overview page of each header that `text` names as
# fyrenv/NAME.h (fyrenv_NAME(3)) or fyr.h (fyr(3)), but this one.
function alsoHeaders(text,    header, named, i) {
    while (match(text, /(fyrenv\/[a-z_]+|fyr)\.h/)) {
        header = substr(text, RSTART, RLENGTH - 2)
        text = substr(text, RSTART + RLENGTH)
        sub(/\//, "_", header)
        named = header "(3)"
        if (header == page) continue
        for (i = 1; i <= nrelated; ++i)
            if (also[i] == named) break
        if (i > nrelated) also[++nrelated] = named
    }
}

END {
    if (state == "prototype") writePages()
    if (list) {
        print page
        for (i = 1; i <= nfunctions; ++i) print functions[i]
        exit
    }
    # The opening comment's first paragraph, joined, is the NAME line.
    first = 1
    while (first < ntop && top[first] == "") ++first
    firstLine = top[first]
    while (first < ntop && top[first + 1] != "") firstLine = firstLine " " top[++first]
    sub(/^[a-z]+: /, "", firstLine)
    sub(/\.$/, "", firstLine)
    file = dir "/" page ".3"
    heading(file, page, page, firstLine)
    printf ".SH SYNOPSIS\n.nf\n.B #include <%s>\n.fi\n.SH DESCRIPTION\n", include > file
    while (first < ntop && top[first + 1] == "") ++first
    for (i = first + 1; i <= ntop; ++i) body[i - first] = top[i]
    writeBody(file, ntop - first, 0)
    if (nfunctions) print ".SH FUNCTIONS" > file
    for (i = 1; i <= nfunctions; ++i)
        printf ".TP\n.BR %s (3)\n%s\n", functions[i], roff(purposes[i]) > file
    nrelated = split(related, also, " ")
    for (i = 1; i <= ntop; ++i) alsoHeaders(top[i])
    if (nfunctions + nrelated) print ".SH SEE ALSO" > file
    for (i = 1; i <= nfunctions; ++i)
        printf ".BR %s (3)%s\n", functions[i], (i < nfunctions + nrelated ? "," : "") > file
    for (i = 1; i <= nrelated; ++i) {
        sub(/\(/, " (", also[i])
        printf ".BR %s%s\n", also[i], (i < nrelated ? "," : "") > file
    }
    close(file)
}
