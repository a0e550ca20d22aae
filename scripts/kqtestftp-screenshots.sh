#!/usr/bin/env bash
# Pictures of kqtestFtp in the middle of a run, one for each of the four colour modes, on a
# virtual X display: docs/kqtestFtp-<mode>.png. The run is an emulation against a local FTP
# server; the test driver takes the picture as the label of step 6 turns bold.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target kqtestFtp kqtestFtpDriver >/dev/null

work=$(mktemp -d)
server=
trap '[[ -n $server ]] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/server/site"
/usr/bin/python3 tests/testftp/ftpTestServer.py "$work/server" >"$work/server.port" &
server=$!
for _ in $(seq 100); do grep -q PORT "$work/server.port" && break; sleep 0.1; done
port=$(awk '/PORT/ {print $2}' "$work/server.port")
/usr/bin/python3 tests/testftp/ftpInstallation.py "$work/farm" --port "$port" --website

for mode in default dark viola easter; do
  case $mode in
    default) switch=-lightUI ;;
    dark) switch=-darkUI ;;
    viola) switch=-violaUI ;;
    easter) switch=-easterUI ;;
  esac
  picture=$PWD/docs/kqtestFtp-$mode.png
  rm -f "$picture"
  xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
    QT_PLUGIN_PATH=build/release/tests/testftp/driver QT_QPA_GENERIC_PLUGINS="kqtestftpdriver:screenshot:$picture" \
    build/release/testftp/kqtestFtp -kqRoot "$work/farm" "$switch" | grep -E "screenshot|message box" || true
  [[ -s $picture ]] || { echo "no picture of the $mode mode" >&2; exit 1; }
done
