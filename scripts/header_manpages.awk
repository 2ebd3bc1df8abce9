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
# prototype the SYNOPSIS, each "Heading:" line at the left margin a
# subsection whose lines are kept as they are laid out in the header. The
# header's opening comment becomes DIR/PAGE.3, which lists every function.
#
#   awk -v dir=DIR -v page=fyr -v version=0.1.0 -f header_manpages.awk fyr.h
#
# Written for POSIX awk (mawk, gawk).

function roff(text) {
    gsub(/\\/, "\\e", text)
    if (text ~ /^[.']/) text = "\\&" text
    return text
}

# The header's text of a comment line: " * text" gives "text".
function commentText(line) {
    sub(/^ \* ?/, "", line)
    sub(/^\/\* ?/, "", line)
    return line
}

function heading(file, title, name, purpose) {
    printf ".TH %s 3 \"\" \"fyr %s\" \"fyr manual\"\n", toupper(title), version > file
    printf ".SH NAME\n%s \\- %s\n", name, roff(purpose) > file
}

# Writes the lines body[1..n] into `file`: "Heading:" lines as subsections,
# the others unfilled, as laid out.
function writeBody(file, n,    i, text, open) {
    open = 0
    for (i = 1; i <= n; ++i) {
        text = body[i]
        if (text ~ /^[A-Z][A-Za-z ()]*:$/) {
            if (open) print ".fi" > file
            sub(/:$/, "", text)
            printf ".SS %s\n.nf\n", text > file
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
    state = "top"
    nbody = 0
    nfunctions = 0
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

state == "between" && /^\/\* [a-z][A-Za-z0-9]*: / {
    name = $2
    sub(/:$/, "", name)
    purpose = commentText($0)
    sub(/^[a-z][A-Za-z0-9]*: /, "", purpose)
    state = "purpose"
    nbody = 0
    next
}

state == "purpose" {
    text = commentText($0)
    if (text == "" || $0 ~ /^ \*\//) {
        sub(/\.$/, "", purpose)
        state = $0 ~ /^ \*\// ? "prototype" : "block"
        prototype = ""
    } else {
        purpose = purpose " " text
    }
    next
}

state == "block" {
    if ($0 ~ /^ \*\//) {
        state = "prototype"
        prototype = ""
    } else {
        body[++nbody] = commentText($0)
    }
    next
}

state == "prototype" {
    prototype = prototype (prototype == "" ? "" : "\n") $0
    if ($0 ~ /;$/) {
        file = dir "/" name ".3"
        heading(file, name, name, purpose)
        printf ".SH SYNOPSIS\n.nf\n.B #include <fyr.h>\n.sp\n%s\n.fi\n", roff(prototype) > file
        print ".SH DESCRIPTION" > file
        writeBody(file, nbody)
        printf ".SH SEE ALSO\n.BR %s (3)\nfor the conventions, Threads, Writing, Two writers and Damaged files.\n", page > file
        close(file)
        functions[++nfunctions] = name
        purposes[nfunctions] = purpose
        state = "between"
    }
    next
}

END {
    file = dir "/" page ".3"
    first = 1
    while (first < ntop && top[first] == "") ++first
    firstLine = top[first]
    sub(/^[a-z]+: /, "", firstLine)
    sub(/\.$/, "", firstLine)
    heading(file, page, page, firstLine)
    printf ".SH SYNOPSIS\n.nf\n.B #include <fyr.h>\n.fi\n.SH DESCRIPTION\n" > file
    for (i = first + 1; i <= ntop; ++i) body[i - first] = top[i]
    writeBody(file, ntop - first)
    print ".SH FUNCTIONS" > file
    for (i = 1; i <= nfunctions; ++i)
        printf ".TP\n.BR %s (3)\n%s\n", functions[i], roff(purposes[i]) > file
    print ".SH SEE ALSO" > file
    for (i = 1; i <= nfunctions; ++i) printf ".BR %s (3),\n", functions[i] > file
    printf ".BR fyrhead (1),\n.BR fyrtab (1)\n" > file
    close(file)
}
