#!/usr/bin/env bash
# Makes the Debian package and checks it: lintian reports no error, the
# units verify, and the package installs into a scratch root (a dpkg
# database of its own, nothing of the machine's), where korva runs from
# PATH, man shows korvachk's page and the completion completes, and purges
# from it leaving nothing but the system user it made.
#   bash scripts/package-check.sh [BUILD_DIR]
# With BUILD_DIR (the plain build/, say) the package is made from that build
# as it is configured, compiling only what is not built yet; without, from a
# release build of its own (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  deb=$(KORVA_PACKAGE_BUILD_DIR=$1 bash scripts/package.sh | tail -n 1)
else
  deb=$(bash scripts/package.sh | tail -n 1)
fi
echo "package: $deb"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
work=$(mktemp -d)
trap '"${sudo_cmd[@]}" rm -rf "$work"' EXIT
status=0
fail() {
  echo "package check: $*" >&2
  status=1
}

echo "== lintian"
lintian --fail-on error "$deb" || fail "lintian reports an error"

echo "== systemd-analyze verify"
dpkg-deb -x "$deb" "$work/contents"
units=$(find "$work/contents/lib/systemd/system" -name 'korva.*')
# The units name their man page, which systemd-analyze looks up.
verify=$(MANPATH=$work/contents/usr/share/man systemd-analyze verify $units 2>&1) || fail "the units do not verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"

echo "== install into a scratch root, use, purge"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The shared libraries are the machine's: only the package's own files are
# in the scratch database.
scratch_dpkg() { "${sudo_cmd[@]}" dpkg --root="$root" --force-script-chrootless --force-depends "$@"; }
scratch_dpkg -i "$deb" >/dev/null 2>"$work/dpkg.err" || { cat "$work/dpkg.err" >&2; fail "dpkg -i failed"; }
version=$(PATH=$root/usr/bin:/usr/bin:/bin korva --version) || fail "korva --version failed"
echo "korva --version: $version"
MANPATH=$root/usr/share/man MANPAGER=cat MANWIDTH=80 man korvachk 2>&1 | grep -q 'KORVACHK(1)' ||
  fail "man korvachk does not show its page"
offered=$(bash -c '. "$1"; COMP_WORDS=(korva CFG TOP); COMP_CWORD=2; _korva; echo "${COMPREPLY[*]}"' \
  _ "$root/usr/share/bash-completion/completions/korva")
[ "$offered" = "TOPUL TOPDL TOPPOST TOPCALL TOPFILE" ] || fail "korva CFG TOP<tab> offers '$offered'"
grep -q '^/etc/default/korva$' "$root/var/lib/dpkg/info/korva.conffiles" || fail "/etc/default/korva is no conffile"
# As systemctl enable korva.timer leaves it.
mkdir -p "$root/etc/systemd/system/timers.target.wants"
ln -s /lib/systemd/system/korva.timer "$root/etc/systemd/system/timers.target.wants/korva.timer"
scratch_dpkg --purge korva >/dev/null 2>"$work/dpkg.err" || { cat "$work/dpkg.err" >&2; fail "dpkg --purge failed"; }
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print |
  grep -v -x -E '\./etc/(passwd|group|shadow|gshadow|\.pwd\.lock)' || true)
[ -z "$left" ] || fail "dpkg --purge korva left: $left"

[ $status -eq 0 ] && echo "package check: $deb passes"
exit $status
