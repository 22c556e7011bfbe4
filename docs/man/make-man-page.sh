#!/bin/sh
# Makes a manual page from a program's own --help and a hand-written page
# (PAGE.1.in), so that the options the page lists are always the program's.
#
# Usage: make-man-page.sh PROGRAM PAGE.1.in OUTPUT.1 VERSION DATE
#
# The hand-written page holds the sections that --help cannot give
# (description, files, examples, see also) and these lines, each alone on
# its line, which are replaced by what --help says:
#   @SYNOPSIS@          the forms of the Usage: lines
#   @HELP_DESCRIPTION@  the help's paragraphs before its first heading
#   @OPTIONS@           the headings ("Commands:") with their entries
#   @EXIT_STATUS@       the help's paragraph that begins "Exit status:"
# and, anywhere, @VERSION@ and @DATE@.
set -eu
[ $# -eq 5 ] || {
    echo "usage: make-man-page.sh PROGRAM PAGE.1.in OUTPUT.1 VERSION DATE" >&2
    exit 2
}
program="$1"
template="$2"
output="$3"
version="$4"
date="$5"
name="$(basename "$program")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The editor builds its application before it reads the options, so it needs
# a display platform even for --help; offscreen needs no display. In a
# sanitizer build the allocations Qt keeps until exit are no finding of ours.
if ! QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$program" --help >"$work/help" 2>"$work/errors"; then
    echo "make-man-page.sh: '$program --help' failed:" >&2
    cat "$work/errors" >&2
    exit 1
fi

LC_ALL=C awk -v name="$name" -v dir="$work" '
# roff text: backslashes and hyphens escaped, options in bold
function text(s) {
    gsub(/\\/, "\\e", s)
    s = bold_options(s)
    gsub(/-/, "\\-", s)
    if (s ~ /^[.\047]/)
        s = "\\&" s
    return s
}
function bold_options(s,    out, word, lead) {
    out = ""
    while (match(s, /(^|[ (\[|])--?[A-Za-z][A-Za-z-]*/)) {
        word = substr(s, RSTART, RLENGTH)
        lead = ""
        if (word !~ /^-/) {
            lead = substr(word, 1, 1)
            word = substr(word, 2)
        }
        out = out substr(s, 1, RSTART - 1) lead "\\fB" word "\\fR"
        s = substr(s, RSTART + RLENGTH)
    }
    return out s
}
# A synopsis or option term: options bold, placeholders italic, brackets,
# bars and ellipses roman.
function term(s,    n, i, words, w, pre, post, out, option, separator) {
    n = split(s, words, / +/)
    out = ""
    option = 0
    for (i = 1; i <= n; i++) {
        w = words[i]
        pre = ""
        post = ""
        while (w ~ /^[\[(]/) { pre = pre substr(w, 1, 1); w = substr(w, 2) }
        while (w ~ /([\])|,]|\.\.\.)$/) {
            if (w ~ /\.\.\.$/) { post = "..." post; w = substr(w, 1, length(w) - 3) }
            else { post = substr(w, length(w), 1) post; w = substr(w, 1, length(w) - 1) }
        }
        gsub(/\\/, "\\e", w)
        gsub(/-/, "\\-", w)
        # an option and its value are not broken over two lines
        separator = (i == 1) ? "" : ((option && pre == "") ? "\\ " : " ")
        option = 0
        if (w == "" || w == "|")
            w = w
        else if (w ~ /^\\-/) {
            w = "\\fB" w "\\fR"
            option = (post == "")
        }
        else
            w = "\\fI" w "\\fR"
        out = out separator pre w post
    }
    return out
}
# roff text without fonts, for macro arguments
function plain(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    return s
}
function indent(s) { match(s, /^ */); return RLENGTH }
function emit(file, s) { print s > (dir "/" file) }
function synopsis(form,    rest) {
    sub(/^ +/, "", form)
    rest = form
    sub(/^[^ ]+ */, "", rest)
    emit("synopsis", ".SY " plain(name))
    if (rest != "")
        emit("synopsis", term(rest))
    emit("synopsis", ".YS")
}
{ line[NR] = $0 }
END {
    headed = 0      # past the first heading: paragraphs are part of the options
    paragraph = ""  # the stream a paragraph runs on in, "" between paragraphs
    n = NR
    for (i = 1; i <= n; i++) {
        s = line[i]
        if (s ~ /^[ \t]*$/) { paragraph = ""; continue }
        if (s ~ /^Usage:/) {
            form = s
            sub(/^Usage: */, "", form)
            if (form != "") {
                # the path the program was started by is not part of its name
                sub(/^[^ ]+/, name, form)
                synopsis(form)
                continue
            }
            # the forms, one per line, each continued on deeper lines
            while (i + 1 <= n && line[i + 1] ~ /^ +[^ ]/) {
                form = line[++i]
                base = indent(form)
                while (i + 1 <= n && line[i + 1] ~ /^ +[^ ]/ && indent(line[i + 1]) > base)
                    form = form " " substr(line[++i], indent(line[i]) + 1)
                synopsis(form)
            }
            continue
        }
        if (s ~ /^[^ ].*:$/) {
            heading = substr(s, 1, length(s) - 1)
            headed = 1
            paragraph = ""
            if (heading != "Options") {
                gsub(/"/, "", heading)
                emit("options", ".SS \"" plain(heading) "\"")
            }
            continue
        }
        if (s ~ /^[^ ]/) {
            if (paragraph == "") {
                paragraph = (s ~ /^Exit status:/) ? "exit" : (headed ? "options" : "description")
                if (paragraph == "exit")
                    sub(/^Exit status: */, "", s)
                emit(paragraph, ".PP")
            }
            emit(paragraph, text(s))
            continue
        }
        here = indent(s)
        body = substr(s, here + 1)
        if (here <= 4) {
            if (match(body, /  +/)) {
                emit("options", ".TP")
                emit("options", term(substr(body, 1, RSTART - 1)))
                emit("options", text(substr(body, RSTART + RLENGTH)))
                paragraph = "options"
                continue
            }
            if (i + 1 <= n && indent(line[i + 1]) > here && line[i + 1] !~ /^[ \t]*$/) {
                emit("options", ".TP")
                emit("options", term(body))
                paragraph = "options"
                continue
            }
            # a note between the entries, not an entry of its own
            if (paragraph != "note")
                emit("options", ".PP")
            paragraph = "note"
            emit("options", text(body))
            continue
        }
        emit((paragraph == "" || paragraph == "note") ? "options" : paragraph, text(body))
    }
}' "$work/help"

for part in synopsis description options exit; do
    [ -f "$work/$part" ] || : >"$work/$part"
done

# The template with the placeholders replaced; a placeholder that --help gave
# nothing for leaves nothing behind.
LC_ALL=C awk -v dir="$work" -v version="$version" -v date="$date" '
function include(part,    l) {
    while ((getline l < (dir "/" part)) > 0)
        print l
    close(dir "/" part)
}
/^@SYNOPSIS@$/ { include("synopsis"); next }
/^@HELP_DESCRIPTION@$/ { include("description"); next }
/^@OPTIONS@$/ { include("options"); next }
/^@EXIT_STATUS@$/ { include("exit"); next }
{
    gsub(/@VERSION@/, version)
    gsub(/@DATE@/, date)
    print
}' "$template" >"$work/page"
mv "$work/page" "$output"
