#!/usr/bin/env bash
# Every Text, Label, TextEdit and TextArea of the module's views states its textFormat. The default (AutoText)
# renders whatever looks like markup, and markup reads images: a nickname "<img src=file:///…>" would show a
# local file. A view that means to render markup says so (the link text, the search hits).
# Argument: the source folder.
set -euo pipefail
src=$(cd "$1" && pwd)
mapfile -t files < <(cd "$src" && find app core features -name '*.qml' | sort)
cd "$src"
out=$(awk '
function flush_obj(   t) {
    t = type[depth]
    if ((t == "Text" || t == "Label" || t == "TextEdit" || t == "TextArea") && !formatted[depth])
        printf "%s:%d: %s without textFormat\n", FILENAME, opened[depth], t
}
FNR == 1 { depth = 0; inComment = 0 }
{
    line = $0
    n = length(line)
    i = 1
    while (i <= n) {
        c = substr(line, i, 1)
        if (inComment) {
            if (substr(line, i, 2) == "*/") { inComment = 0; i += 2 } else i++
            continue
        }
        two = substr(line, i, 2)
        if (two == "//") break
        if (two == "/*") { inComment = 1; i += 2; continue }
        if (c == "\"" || c == "\047" || c == "`") {
            j = i + 1
            while (j <= n && substr(line, j, 1) != c) {
                if (substr(line, j, 1) == "\\") j++
                j++
            }
            i = j + 1
            last = ""
            continue
        }
        if (c ~ /[A-Za-z0-9_.]/) {
            j = i
            while (j <= n && substr(line, j, 1) ~ /[A-Za-z0-9_.]/) j++
            word = substr(line, i, j - i)
            i = j
            # A property name at the level of the object just opened.
            rest = substr(line, i)
            if (word == "textFormat" && rest ~ /^[ \t]*:/ && depth > 0) formatted[depth] = 1
            last = word
            continue
        }
        if (c == "{") {
            depth++
            type[depth] = (last ~ /^[A-Z]/) ? last : ""
            formatted[depth] = 0
            opened[depth] = FNR
            last = ""
        } else if (c == "}") {
            if (depth > 0) { flush_obj(); depth-- }
            last = ""
        } else if (c !~ /[ \t]/) {
            last = ""
        }
        i++
    }
}
' "${files[@]}")
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "plain text: the texts above show markup by default; give them textFormat: Text.PlainText"
  exit 1
fi
echo "plain text: ${#files[@]} files state their text format"
