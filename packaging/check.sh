#!/usr/bin/env bash
# Checks the program as a user installs it: builds the .deb, holds it to
# Debian's policy with lintian, installs it on this machine with apt-get,
# checks that every file is where it belongs and passes its validator, that
# the programs are built hardened and run from where they were installed, that
# the service unit is sound and hardened, and that removing the package leaves
# none of its files. Needs root (or sudo); CI runs as root.
#   packaging/check.sh [BUILD_DIR]    (default: build, already configured)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")

# systemd-analyze security's exposure, times ten, that the unit must stay
# under; it scores 1.1 (the network itself is what it must keep).
exposure_limit=15
app_id=io.github.yoriba.Yoriba
expected=(
  /usr/bin/yoriba
  /usr/bin/yoriba-host
  /usr/share/applications/$app_id.desktop
  /usr/share/metainfo/$app_id.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/$app_id.svg
  /usr/share/man/man1/yoriba.1.gz
  /usr/share/man/man1/yoriba-host.1.gz
  /usr/lib/systemd/system/yoriba-host@.service
  /usr/share/doc/yoriba/copyright
  /usr/share/doc/yoriba/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
fail() { echo "packaging check: $*" >&2; exit 1; }
# Runs a checker that must print nothing.
silent() {
  local output
  output=$("$@" 2>&1) || fail "$* failed: $output"
  [[ -z "$output" ]] || fail "$* printed: $output"
}

if dpkg-query -W -f='${Status}' yoriba 2>/dev/null | grep -q 'install ok installed'; then
  fail "the package yoriba is already installed on this machine; remove it first (apt-get remove yoriba)"
fi

work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq yoriba >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cmake --build "$build" --target yoriba yoriba-host yoriba_desktop_files >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$work/yoriba_${version}_amd64.deb"
[[ -f "$deb" ]] || fail "no $deb"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the package's dependencies were not found"

# No error or warning, and none of the hardening tags, which lintian only
# shows as information.
lintian --allow-root --fail-on error,warning --pedantic -I "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian found errors or warnings"; }
! grep -E '^[A-Z]: yoriba[^ ]*: hardening-' "$work/lintian.log" ||
  fail "lintian found a program built without hardening"

DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install failed"; }
installed=true

for file in "${expected[@]}"; do
  [[ -f "$file" ]] || fail "$file was not installed"
done
[[ -x /usr/bin/yoriba && -x /usr/bin/yoriba-host ]] || fail "the programs are not executable"
# Control-flow protection is left out: Debian 12's own start files carry no
# IBT/SHSTK notes, so every program linked there reads "no" for it.
hardening-check --nocfprotection /usr/bin/yoriba /usr/bin/yoriba-host >"$work/hardening.log" 2>&1 &&
  ! grep ': no' "$work/hardening.log" | grep -v '(ignored)$' >/dev/null ||
  { cat "$work/hardening.log"; fail "a program is not built hardened"; }
[[ $(zcat /usr/share/doc/yoriba/changelog.gz | dpkg-parsechangelog -l- -SVersion) == "$version" ]] ||
  fail "the changelog's latest entry is not $version"
/usr/bin/yoriba-host --help | grep -q -- '--port PORT' || fail "yoriba-host --help did not run"
[[ $(QT_QPA_PLATFORM=offscreen /usr/bin/yoriba --version 2>/dev/null) == "yoriba $version" ]] ||
  fail "yoriba --version did not run"

silent desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate failed"; }
grep -q "<release version=\"$version\"" "/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo has no release entry for $version"

# The installed unit, as the instance for port 4000; its ExecStart is the
# installed program. The man page is checked above, so the documentation
# link is not looked up with man (not on minimal machines).
mkdir "$work/units"
cp /usr/lib/systemd/system/yoriba-host@.service "$work/units/yoriba-host@4000.service"
grep -qx 'ExecStart=/usr/bin/yoriba-host --port %i --tls-key ${STATE_DIRECTORY}/host-key.pem' \
    "$work/units/yoriba-host@4000.service" ||
  fail "the unit does not start /usr/bin/yoriba-host"
silent systemd-analyze verify --man=no "$work/units/yoriba-host@4000.service"
systemd-analyze security --offline=yes --threshold=$exposure_limit --no-pager \
    "$work/units/yoriba-host@4000.service" >"$work/security.log" 2>&1 ||
  { grep -E '✗|Overall' "$work/security.log"; fail "the unit's exposure is above $exposure_limit/10"; }

mapfile -t packaged < <(dpkg -L yoriba | while read -r path; do [[ -d "$path" ]] || echo "$path"; done)
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq yoriba >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get remove failed"; }
installed=false
for file in "${expected[@]}" "${packaged[@]}"; do
  [[ ! -e "$file" ]] || fail "$file is left after removal"
done
echo "packaging check: yoriba_${version}_amd64.deb installs, validates and removes cleanly"
