#!/bin/bash
# The bash completion of strovel-report, asked as bash asks it: the options,
# and the report groups and COMPONENT=IDENTIFIER choices that the program's own
# --list gives for the budget on the line, quoted for the line they go on.
# Usage: check_completion.sh <source folder> <strovel-report>
# Exit status 77: bash-completion is not installed.
set -u
source_dir="$1"
program="$2"

framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "SKIP: bash-completion is not installed"
    exit 77
fi
# shellcheck disable=SC1090
. "$framework"
# shellcheck disable=SC1091
. "$source_dir/resources/completion/strovel-report"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# a budget whose path must be unquoted before the program is asked
mkdir "$work/lab budgets"
cp "$source_dir/examples/gum_end_gauge_50mm.strovel" "$work/lab budgets/gum.strovel"
budget="${work// /\\ }/lab\\ budgets/gum.strovel"

status=0
# complete LINE WORD... EXPECTED: the words as bash splits the line up to the
# cursor (at COMP_WORDBREAKS, so "=" is a word of its own), then the replies
# expected, one a line, in order.
complete_line() {
    local line=$1 expected=$2
    shift 2
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _strovel_report strovel-report "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    if [ "$got" != "$expected" ]; then
        printf 'FAIL: completing "%s"\n  expected:\n%s\n  got:\n%s\n' "$line" "$expected" "$got" >&2
        status=1
    fi
}

complete_line "$program --gr" "--group" "$program" "--gr"
complete_line "$program $budget --group " 'End\ gauge\ 50\ mm' \
    "$program" "$budget" "--group" ""
# inside an opened quote readline quotes the reply itself
complete_line "$program $budget --group \"End" 'End gauge 50 mm' \
    "$program" "$budget" "--group" '"End'
complete_line "$program --cmc $budget --identifier Ref" \
    "$(printf '%s\n' 'Reference\ gauge=RG-50' 'Reference\ gauge=\[Default\]' | sort)" \
    "$program" "--cmc" "$budget" "--identifier" "Ref"
# after the "=" readline replaces only the identifier
complete_line "$program $budget --identifier Reference\\ gauge=R" 'RG-50' \
    "$program" "$budget" "--identifier" 'Reference\ gauge' "=" "R"
# the value of a value option is not taken for the budget
complete_line "$program --sdev 0.001 $budget --group E" 'End\ gauge\ 50\ mm' \
    "$program" "--sdev" "0.001" "$budget" "--group" "E"
complete_line "$program $budget --coverage 99" "$(printf '%s\n' 99 99.73)" \
    "$program" "$budget" "--coverage" "99"

[ "$status" -eq 0 ] && echo "PASS: bash completion"
exit $status
