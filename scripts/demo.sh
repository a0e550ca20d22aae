#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on its embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
./scripts/build.sh release
node scripts/demo.js build/release
node scripts/demoDataFiles.js build/release

# Decode a bundled bitmap through the BMP plug-in, as the farm's image host does.
out=build/release/demo.pam
build/release/tests/support/kqImageHost build/release/plugins/image/bmp/kqImageBmp64.so \
  tests/fixtures/bmp/demo.bmp -o "$out"
echo "decoded tests/fixtures/bmp/demo.bmp into $out"

# Test the farm's website upload with kqtestFtp, as an administrator would: a farm
# installation with a sample website folder and a globalconfig.ini, a local FTP server
# that still holds an old job page, and kqtestFtp under the offscreen platform, its
# window worked by the test driver: first an emulation, then a real run.
ftp_demo=$(mktemp -d)
ftp_server=
trap '[[ -n $ftp_server ]] && kill "$ftp_server" 2>/dev/null; rm -rf "$ftp_demo"' EXIT
mkdir -p "$ftp_demo/server/site/Teaser_shot000_old"
echo "<html><body>an old job</body></html>" >"$ftp_demo/server/site/Teaser_shot000_old/index.htm"
/usr/bin/python3 tests/testftp/ftpTestServer.py "$ftp_demo/server" >"$ftp_demo/server.port" &
ftp_server=$!
for _ in $(seq 100); do grep -q PORT "$ftp_demo/server.port" && break; sleep 0.1; done
port=$(awk '/PORT/ {print $2}' "$ftp_demo/server.port")
/usr/bin/python3 tests/testftp/ftpInstallation.py "$ftp_demo/farm" --port "$port" --website
echo "FTP server on 127.0.0.1:$port; website folder $ftp_demo/farm/kqJobdata"
for mode in emulate copy; do
  shown=$(QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=build/release/tests/testftp/driver \
    QT_QPA_GENERIC_PLUGINS=kqtestftpdriver:$mode build/release/testftp/kqtestFtp -kqRoot "$ftp_demo/farm")
  echo "$shown"
  # kqtestFtp steps aside, silently, for another one running on this machine.
  grep -q "window shown" <<<"$shown" || { echo "kqtestFtp showed no window: is another kqtestFtp running?" >&2; exit 1; }
done
diff -r "$ftp_demo/farm/kqJobdata" "$ftp_demo/server/site"
echo "the server's folder now equals the website folder ($(find "$ftp_demo/server/site" -mindepth 1 | wc -l) entries, the clock probe ftptimer included)"
