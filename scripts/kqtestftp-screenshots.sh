#!/usr/bin/env bash
# Pictures of kqtestFtp, two for each of the four colour modes, on a virtual X display:
# docs/kqtestFtp-<mode>.png in the middle of an emulation against a local FTP server (the
# test driver takes it as the label of step 6 turns bold), and docs/kqtestFtp-failed-<mode>.png
# at the end of a run against a server that refuses every upload.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target kqtestFtp kqtestFtpDriver >/dev/null

work=$(mktemp -d)
server=
trap '[[ -n $server ]] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

# A new installation whose FTP section names a new server on a free port; the arguments are
# the server's flavour switches.
install() {
  [[ -n $server ]] && kill "$server" 2>/dev/null
  rm -rf "$work/server" "$work/farm"
  mkdir -p "$work/server/site"
  /usr/bin/python3 tests/testftp/ftpTestServer.py "$work/server" "$@" >"$work/server.port" &
  server=$!
  for _ in $(seq 100); do grep -q PORT "$work/server.port" && break; sleep 0.1; done
  port=$(awk '/PORT/ {print $2}' "$work/server.port")
  /usr/bin/python3 tests/testftp/ftpInstallation.py "$work/farm" --port "$port" --website
}

# picture <driver mode> <file> <mode switch>
picture() {
  rm -f "$2"
  xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
    QT_PLUGIN_PATH=build/release/tests/testftp/driver QT_QPA_GENERIC_PLUGINS="kqtestftpdriver:$1:$2" \
    build/release/testftp/kqtestFtp -kqRoot "$work/farm" "$3" | grep -E "screenshot|message box" || true
  [[ -s $2 ]] || { echo "no picture $2" >&2; exit 1; }
}

switches=(default=-lightUI dark=-darkUI viola=-violaUI easter=-easterUI)
install
for entry in "${switches[@]}"; do picture screenshot "$PWD/docs/kqtestFtp-${entry%%=*}.png" "${entry#*=}"; done
install --refuse-uploads
for entry in "${switches[@]}"; do picture ended "$PWD/docs/kqtestFtp-failed-${entry%%=*}.png" "${entry#*=}"; done
