#!/bin/sh
# Runs a command (the program tests) while another process named kqtestFtp runs on the
# machine: a copy of sleep under that name, ended (and waited for) when the command has ended.
set -eu
work=$(mktemp -d)
other=
trap '[ -z "$other" ] || { kill "$other"; wait "$other" || true; }; rm -rf "$work"' EXIT
cp /bin/sleep "$work/kqtestFtp"
"$work/kqtestFtp" 600 &
other=$!
"$@"
