#!/usr/bin/env bash
# The Debian package as a sysop meets it: checks that the manual pages render
# without warnings, builds the package (scripts/package.sh), checks it with
# lintian, installs it with apt-get, checks the programs, the manual pages
# and the example files it put in place, removes it and checks that it left
# none of its files behind. Run as root; it installs what it needs itself.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "package-test.sh installs and removes a package: run it as root"
  exit 1
fi
scripts/install-deps.sh package
tools=(man-db groff-base lintian)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  timeout 300 apt-get update
  DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y --no-install-recommends "${missing[@]}"
fi

export LC_ALL=C.UTF-8 MANWIDTH=80 DEBIAN_FRONTEND=noninteractive
apt=(timeout 300 apt-get -y -o DPkg::Lock::Timeout=120)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Warnings of man and groff go to standard error; the page itself is dropped.
renders_cleanly() {
  local warnings
  warnings=$(man --warnings "$@" 2>&1 >/dev/null) || { fail "man $* failed: $warnings"; return; }
  [ -z "$warnings" ] || fail "man $* warns: $warnings"
}

for page in man/*.1; do renders_cleanly -l "$page"; done

if dpkg-query -W -f='${Status}' tolvex 2>/dev/null | grep -q "install ok installed"; then
  echo "A tolvex package is installed already; remove it first (apt-get remove tolvex)."
  exit 1
fi
if grep -rqs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/; then
  echo "dpkg on this machine is set to leave out manual pages (path-exclude in /etc/dpkg/dpkg.cfg.d)."
  exit 1
fi

deb=$(scripts/package.sh | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )lrzsz \(>= 0\.12\.21-10\+deb12u1\)(,|$)' ||
  fail "the package does not depend on lrzsz with Debian 12's security fixes"
# No error and no warning. Its notes may stay: the door's own texts keep
# their spelling.
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings for $deb"

installed=false
remove_package() { if $installed; then "${apt[@]}" remove tolvex >/dev/null || true; fi; }
trap remove_package EXIT
"${apt[@]}" install "./$deb"
installed=true
mapfile -t files < <(dpkg -L tolvex)

[ "$(command -v tolvex)" = /usr/bin/tolvex ] || fail "tolvex is not /usr/bin/tolvex"
[ -x /usr/bin/dsz ] || fail "no /usr/bin/dsz beside tolvex"
expected="Tolvex v1.0 (build $version)"
[ "$(tolvex --version)" = "$expected" ] || fail "tolvex --version says '$(tolvex --version)', not '$expected'"
help=$(tolvex --help)
[[ $help == *"man tolvex"* ]] || fail "tolvex --help does not point at the manual"
[ "$(tolvex -h)" = "$help" ] || fail "tolvex -h is not the help"
[ "$(dsz --version)" = "dsz (Tolvex v1.0) (build $version)" ] || fail "dsz --version says '$(dsz --version)'"
[[ $(dsz --help) == *"man dsz"* ]] || fail "dsz --help does not point at the manual"
for page in tolvex dsz; do
  [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "no compressed manual page $page(1)"
  renders_cleanly "$page"
done
for file in copyright changelog.gz; do
  [ -f "/usr/share/doc/tolvex/$file" ] || fail "no /usr/share/doc/tolvex/$file"
done
page=$(man tolvex)
[[ $page == *VANTRY_CONSOLE* ]] || fail "man tolvex does not show the installed page"
examples=/usr/share/doc/tolvex/examples
[ "$(sed -n 5p "$examples/tolvex.cfg")" = 714 ] || fail "the example configuration lacks its network identifier"
grep -q '^"[^"]*",[0-9]' "$examples/tolvex.dat" || fail "the example tolvex.dat holds no account"
[ -f /usr/share/doc/tolvex/setup.md ] || fail "no setup guide"
[ -f /usr/share/doc/tolvex/native-doors.md ] || fail "no native doors' guide beside the setup guide, which links to it"
[ -f "$examples/DOOR.SYS" ] && [ -f "$examples/DOOR32.SYS" ] || fail "no example drop files"

"${apt[@]}" remove tolvex
installed=false
dpkg-query -W -f='${Status}' tolvex 2>/dev/null | grep -q "install ok installed" && fail "tolvex is still installed"
for file in "${files[@]}"; do
  # Folders such as /usr/bin stay for the other packages that own them.
  if [ -e "$file" ] && [ ! -d "$file" ]; then fail "$file is left after the removal"; fi
done
[ -e /usr/share/doc/tolvex ] && fail "/usr/share/doc/tolvex is left after the removal"

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failed"
  exit 1
fi
echo "package test: $deb installed, checked and removed"
