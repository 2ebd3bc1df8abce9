# What the page makers of scripts/ share: text made safe for roff and the
# opening lines of a page. Read before the maker itself:
#
#   awk ... -f manpage_roff.awk -f header_manpages.awk HEADER
#
# Written for POSIX awk (mawk, gawk).

# A line of text as roff shows it: backslashes kept, and a line that begins
# with a control character not taken for a request.
function roff(text) {
    gsub(/\\/, "\\e", text)
    if (text ~ /^[.']/) text = "\\&" text
    return text
}

# The title and NAME section of the page `file` (`version` is fyr's).
function heading(file, title, name, purpose) {
    printf ".TH %s 3 \"\" \"fyr %s\" \"fyr manual\"\n", toupper(title), version > file
    printf ".SH NAME\n%s \\- %s\n", name, roff(purpose) > file
}
