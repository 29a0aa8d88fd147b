#!/usr/bin/env bash
# Every object of the given types in the module's views states the given property, where its default is a
# fault (see the tests that call this in CMakeLists.txt).
# Arguments: the source folder, the types (space-separated), the property, what to say on a miss.
set -euo pipefail
src=$(cd "$1" && pwd)
types=$2
property=$3
advice=$4
mapfile -t files < <(cd "$src" && find app core features -name '*.qml' | sort)
cd "$src"
out=$(awk -v types="$types" -v property="$property" '
BEGIN { n = split(types, list, " "); for (k = 1; k <= n; k++) wanted[list[k]] = 1 }
function flush_obj(   t) {
    t = type[depth]
    if ((t in wanted) && !formatted[depth])
        printf "%s:%d: %s without %s\n", FILENAME, opened[depth], t, property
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
            if (word == property && rest ~ /^[ \t]*:/ && depth > 0) formatted[depth] = 1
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
  echo "$advice"
  exit 1
fi
echo "${#files[@]} files: every $types states $property"
