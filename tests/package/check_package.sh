#!/usr/bin/env bash
# check_package.sh SOURCE_DIR WORK_DIR: builds the .deb with scripts/package in
# WORK_DIR/build, then checks what it holds, lintian's verdict, and the unit.
set -euo pipefail
source_dir="$1"
work="$2"
for tool in dpkg-deb lintian systemd-analyze man; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

mkdir -p "$work"
"$source_dir/scripts/package" "$work/build" | tee "$work/package.log"
deb="$(tail -n 1 "$work/package.log")"
root="$work/root"
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A packager's Release build is warning-free, or a real warning hides among the noise.
! grep -q "warning:" "$work/package.log" || fail "the Release build warns: $(grep -c "warning:" "$work/package.log") warnings above"

# The files, and nothing else but the control library.
expected="./lib/systemd/system/kestrin.service
./usr/bin/kestrin
./usr/share/applications/kestrin.desktop
./usr/share/doc/kestrin/changelog.gz
./usr/share/doc/kestrin/copyright
./usr/share/doc/kestrin/examples/Kestrin.ini
./usr/share/icons/hicolor/scalable/apps/kestrin.svg
./usr/share/man/man1/kestrin.1.gz"
plugins='/(varnock|kestrin-windows)\.so$' # in the architecture's library folder
actual="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | grep -Ev "$plugins" | sort)"
[ "$actual" = "$expected" ] || fail "files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# The windows' module beside varnock, in the folder where the program looks for it.
plugin_dir="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -E '/varnock\.so$' | xargs dirname)"
[ -f "$root/$plugin_dir/kestrin-windows.so" ] || fail "no kestrin-windows.so beside varnock.so in $plugin_dir"
if [ ! -e "${plugin_dir#.}/kestrin-windows.so" ]; then # not installed on this machine
    status=0
    message="$("$root/usr/bin/kestrin" 2>&1 >/dev/null)" || status=$?
    [ "$status" -eq 69 ] && [[ "$message" == *"no kestrin-windows.so in ${plugin_dir#.}."* ]] ||
        fail "the packaged program does not look for its windows in ${plugin_dir#.} (status $status): $message"
fi

depends="$(dpkg-deb -f "$deb" Depends)"
[[ "$depends" == *libqt6core6* && "$depends" == *libqt6network6* && "$depends" == *libqt6charts6* &&
   "$depends" == *libqt6httpserver6* && "$depends" == *libjs-dygraphs* ]] ||
    fail "Depends: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = direwolf ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

# Errors fail the check; what else lintian says is shown.
lintian --fail-on error --info "$deb" || fail "lintian reports errors"

# The unit as installed, pointing at the program just built, with the man page it names.
unit="$work/kestrin.service"
sed "s|^ExecStart=/usr/bin/kestrin |ExecStart=$root/usr/bin/kestrin |" "$root/lib/systemd/system/kestrin.service" >"$unit"
grep -q "^ExecStart=$root/usr/bin/kestrin --headless --store /var/lib/kestrin --data-dir /var/log/kestrin$" "$unit" ||
    fail "ExecStart: $(grep ^ExecStart "$unit")"
MANPATH="$root/usr/share/man" systemd-analyze verify "$unit" || fail "systemd-analyze verify"
# Hardened, yet a serial TNC can be reached, and no core file holds the remote command key.
for line in "DevicePolicy=closed" "DeviceAllow=char-ttyUSB rw" "DeviceAllow=char-ttyACM rw" \
            "SupplementaryGroups=dialout" "LimitCORE=0"; do
    grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
! grep -q "^PrivateDevices=yes" "$unit" || fail "PrivateDevices=yes hides a serial TNC from the unit"
MANPATH="$root/usr/share/man" man -w kestrin >/dev/null || fail "man kestrin finds no page"
warnings="$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/kestrin.1.gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man page warnings: $warnings"

"$root/usr/bin/kestrin" --version | grep -qx "Kestrin [0-9.]*" || fail "the packaged program does not run"

# The maintainer scripts, run as dpkg runs them, on the unpacked root (DPKG_ROOT
# keeps them off this machine's systemd): installing enables nothing, an
# upgrade keeps an enabled unit enabled, removal disables it, purge forgets it.
control="$work/control"
rm -rf "$control"
dpkg-deb -e "$deb" "$control"
for script in postinst prerm postrm; do
    [ -x "$control/$script" ] || fail "no executable $script in the package"
done
wants="$root/etc/systemd/system/multi-user.target.wants/kestrin.service"
state="$root/var/lib/systemd/deb-systemd-helper-enabled/kestrin.service.dsh-also"
maintscript() { DPKG_ROOT="$root" DPKG_MAINTSCRIPT_PACKAGE=kestrin "$control/$1" "${@:2}" || fail "$* failed"; }
maintscript postinst configure
[ ! -L "$wants" ] || fail "installing the package enabled the unit"
[ -f "$state" ] || fail "postinst recorded no state for removal and purge"
mkdir -p "$(dirname "$wants")"
ln -s /lib/systemd/system/kestrin.service "$wants" # systemctl enable kestrin
maintscript prerm upgrade
maintscript postinst configure "$(dpkg-deb -f "$deb" Version)"
[ -L "$wants" ] || fail "an upgrade disabled the unit"
maintscript prerm remove
[ ! -L "$wants" ] || fail "removing the package left the unit enabled"
maintscript postrm remove
maintscript postrm purge
[ ! -e "$state" ] || fail "purging the package left its state: $state"

# Copied unedited, the sample must not put a station on the air: it stops at the placeholder callsign.
sample_store="$work/sample-store"
rm -rf "$sample_store"
install -D -m 644 "$root/usr/share/doc/kestrin/examples/Kestrin.ini" "$sample_store/Kestrin.ini"
status=0
"$root/usr/bin/kestrin" --headless --store "$sample_store" --data-dir "$work/sample-data" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "the unedited sample Kestrin.ini starts with status $status, not 2 (callsign not set)"
grep -qx "RemoteCommandFrom=" "$sample_store/Kestrin.ini" || fail "the sample names remote command senders"
exit $failed
