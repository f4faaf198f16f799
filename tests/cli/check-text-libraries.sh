#!/usr/bin/env bash
# The program starts without Pango and the libraries only it brings (HarfBuzz, GLib, GObject, GIO, FriBidi, libthai):
# the text code loads them when text is first measured or drawn. A target that links them again puts them back
# into every launch.
# Usage: check-text-libraries.sh PROGRAM
set -euo pipefail
program=$1

text_libraries=$(ldd "$program" | grep -E 'libpango|libharfbuzz|libglib-2|libgobject-2|libgio-2|libfribidi|libthai' || true)
[ -z "$text_libraries" ] || { echo "the program loads the text engine's libraries at start:"; echo "$text_libraries"; exit 1; }
echo "text libraries: ok"
