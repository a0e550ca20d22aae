#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the project:
# Debian packages (once, after one apt-get update) and the add-on's npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config
  qt6-base-dev zlib1g-dev libcurl4-openssl-dev libssl-dev libacl1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
  nodejs npm node-typescript
  python3 python3-pyftpdlib python3-openssl python3-pil python3-numpy python3-openimageio lftp
  imagemagick openimageio-tools faketime tzdata
  xvfb xauth fonts-dejavu-core iproute2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js and npm may come from elsewhere than Debian; only install them when absent.
if command -v node >/dev/null && command -v npm >/dev/null; then
  keep=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || keep+=("$p"); done
  missing=("${keep[@]}")
fi

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
if ((${#missing[@]})); then
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Debian's vsftpd, pure-ftpd and proftpd for the FTP mirror's tests, unpacked from their
# packages into the build folder and not installed (an installed one would start its service on
# port 21). proftpd-core needs four libraries that Debian 12 does not install by default; they
# are unpacked beside it (debianFtpServer.py names the folder to the dynamic linker), and so is
# its TLS module (mod_tls, in proftpd-mod-crypto). The tests skip, saying why, where one is
# missing.
servers=build/debian-servers
for server in vsftpd:usr/sbin/vsftpd pure-ftpd:usr/sbin/pure-ftpd \
  "proftpd-core libmemcached11 libmemcachedutil2 libhashkit2 libpcre2-posix3:usr/sbin/proftpd" \
  proftpd-mod-crypto:usr/lib/proftpd/mod_tls.so; do
  read -r -a packages_of_server <<<"${server%%:*}"
  [[ -e $servers/${server#*:} ]] && continue
  download=$(mktemp -d)
  if (cd "$download" && { apt-get download "${packages_of_server[@]}" >/dev/null 2>&1 ||
    { "${sudo_cmd[@]}" apt-get update >/dev/null && apt-get download "${packages_of_server[@]}" >/dev/null; }; }); then
    mkdir -p "$servers" && for deb in "$download"/*.deb; do dpkg -x "$deb" "$servers"; done
  else
    echo "install.sh: could not download ${packages_of_server[0]}; the tests that need it will be skipped" >&2
  fi
  rm -rf "$download"
done

if [[ ! -d node_modules/node-addon-api || ! -d node_modules/node-api-headers ]]; then
  npm ci --no-audit --no-fund
fi
