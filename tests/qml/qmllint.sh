#!/usr/bin/env bash
# Lints every QML file of the module against the module's own type information (the qmldir and qmltypes
# the build generates): any warning fails. Arguments: qmllint, the module's build folder, the source folder,
# the Qt QML import folder.
set -euo pipefail
qmllint=$1
module_build=$(cd "$2" && pwd)
src=$(cd "$3" && pwd)
qt_qml=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The linter finds a module by its URI below an import path: Quorvel/ with the qmldir, the types and the
# sources at the paths the qmldir names.
mkdir -p "$work/Quorvel"
cp "$module_build/qmldir" "$module_build/app.qmltypes" "$work/Quorvel/"
sed -i '/^prefer /d' "$work/Quorvel/qmldir"
echo 'depends QtQuick' >>"$work/Quorvel/qmldir"
for d in app core features; do ln -s "$src/$d" "$work/Quorvel/$d"; done
mapfile -t files < <(cd "$src" && find app core features -name '*.qml' | sort)
cd "$work/Quorvel"
# Unqualified access stays off: a delegate or a Loader's component reaches its view by id, which Qt 6.4's
# linter cannot resolve (components bound to their context come with Qt 6.5).
out=$("$qmllint" --unqualified disable -I "$work" -I "$qt_qml" "${files[@]}" 2>&1) || true
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "qmllint: warnings above"
  exit 1
fi
echo "qmllint: ${#files[@]} files clean"
