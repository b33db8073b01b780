#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# asking apt only when something is missing so that a ready machine starts at once.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-noto-cjk
  # Qt's own texts (context menus, file dialogs) in Japanese.
  qt6-translations-l10n
  # Port mapping on the home router, and the fake home network its tests
  # build in namespaces: miniupnpd-nftables is the bare daemon (no service,
  # no questions; the package "miniupnpd" would add both).
  libminiupnpc-dev libnatpmp-dev
  iproute2 nftables miniupnpd-nftables
  # TLS rooms: the host key, its fingerprint and the sessions
  libssl-dev
  # Unicode's character data: which characters show nothing, NFKC
  libicu-dev
  # Guests from web browsers: a WebSocket client and an HTTP client that
  # nobody here wrote, and a reverse proxy in front of the room.
  python3-websockets curl nginx-light
  # The .deb and the validators of what it installs; devscripts for
  # hardening-check.
  librsvg2-bin dpkg-dev desktop-file-utils appstream systemd lintian devscripts
  # The web page's tests: Node's test runner, and the system's Chromium
  # driven through playwright-core (never a browser of its own).
  nodejs chromium
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
apt_install() {
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@"
}
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  apt_install "${missing[@]}"
fi
# Debian's nodejs comes without npm; other builds of it carry their own.
command -v npm >/dev/null || apt_install npm

# The web page's test packages, from its lock file, when missing or older than it.
web="$(dirname "$0")/../web"
if [[ ! -f "$web/node_modules/.package-lock.json" || "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]]; then
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
fi
