#!/usr/bin/env bash
# Takes the screens of the guide (README.md) with --dump-screen: a demo
# installation in a temporary directory and one conversion through it, the
# screens written one after the other to standard output, each followed by
# a line "----". Run it after ./run.sh or ./test.sh has built the programs:
#
#   docs/screens.sh [BUILD_DIR] > screens.txt
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-${VATCONV_BUILD_DIR:-build}}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/vatconv-admin" demo "$work/demo" >/dev/null
key=$(head -n 1 "$work/demo/DEMO-KEY.TXT")
# First run: 1 the login with the key typed, 2 the company question, 3 the
# list of companies (F7), 4 the list of VAT categories (F7), 5 the range and
# mask, 6 the category set typed, 7 the question, 8 the final message.
# Second run: 9 a conversion that would change nothing (category 1 over the
# codes that start with 01, which are all of category 2): the preview says
# so, and Esc leaves.
run=(
  "$key{Dump}{Enter}{F6}{Dump}{F7}{Dump}{Enter}{F7}{Down}{Down}{Dump}{Enter}2{Enter}13{Enter}16-99999{Enter}{Enter}{Dump}{End}1-5,8{Dump}{Enter}{Dump}N{Enter}{Dump}{Enter}{Esc}"
  "$key{Enter}{F6}{Enter}1{Enter}3{Enter}{Enter}{Enter}01{Enter}{Enter}{Dump}{Esc}{Esc}"
)
cd "$work/demo"
for keys in "${run[@]}"; do
    printf '%s' "$keys" > "$work/keys"
    "$build/vatconv" --headless --keys "$work/keys" --dump-screen "$work/screens" >/dev/null
done
cat "$work/screens"
