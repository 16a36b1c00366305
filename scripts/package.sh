#!/usr/bin/env bash
# Builds the three Debian packages, velkorctl, velkor-usb-control and velkor-node, with
# CPack from a build of their own made with Debian's hardening flags, and checks them
# from the packages themselves: what each holds and depends on, that what it holds works
# where it lands, and lintian. Also checks that `cmake --install` places the same files.
# The node's trial run needs a network namespace of its own: root, or user namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/base.sh
. scripts/lib/check.sh
scripts/install-deps.sh
build_dir="$(realpath -m "${PACKAGE_BUILD_DIR:-build-package}")"

# Debian's flags for a package build, with every hardening feature: fortify, stack
# protector, position-independent executables, read-only relocations bound at start.
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS when it configures; the preprocessor's flags
# (the fortify level) have no place of their own and go with the compilers'.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
if [ ! -f "$build_dir/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DVELKOR_BUILD_TESTS=OFF -DVELKOR_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)"

work=$(mktemp -d)
on_exit rm -rf "$work"

rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
ctl_deb=$(ls "$build_dir"/velkorctl_*.deb)
gui_deb=$(ls "$build_dir"/velkor-usb-control_*.deb)
node_deb=$(ls "$build_dir"/velkor-node_*.deb)
echo "packages: $ctl_deb $gui_deb $node_deb"
root="$work/root"
for deb in "$ctl_deb" "$gui_deb" "$node_deb"; do
  dpkg-deb -x "$deb" "$root"
done
app_id=com.velkor.usbcontrol
version=$(dpkg-deb -f "$ctl_deb" Version)

ctl_files=(
  usr/bin/velkorctl
  usr/lib/udev/rules.d/70-velkor-converters.rules
  usr/share/bash-completion/completions/velkorctl
  usr/share/doc/velkorctl/changelog.Debian.gz
  usr/share/doc/velkorctl/copyright
  usr/share/fish/vendor_completions.d/velkorctl.fish
  usr/share/lintian/overrides/velkorctl
  usr/share/man/man1/velkorctl.1.gz
  usr/share/zsh/vendor-completions/_velkorctl
)
gui_files=(
  usr/bin/velkor-usb-control
  usr/bin/velkor-usb-control-demo
  usr/share/applications/$app_id.desktop
  usr/share/doc/velkor-usb-control/changelog.Debian.gz
  usr/share/doc/velkor-usb-control/copyright
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/share/lintian/overrides/velkor-usb-control
  usr/share/man/man1/velkor-usb-control-demo.1.gz
  usr/share/man/man1/velkor-usb-control.1.gz
  usr/share/metainfo/$app_id.metainfo.xml
)
node_files=(
  etc/velkor-node/velkor-node.conf
  usr/bin/velkor-node
  usr/lib/systemd/system/velkor-node.service
  usr/lib/udev/rules.d/70-velkor-node.rules
  usr/share/doc/velkor-node/changelog.Debian.gz
  usr/share/doc/velkor-node/copyright
  usr/share/lintian/overrides/velkor-node
  usr/share/man/man8/velkor-node.8.gz
)
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }
check "velkorctl holds exactly its files" diff -u <(printf '%s\n' "${ctl_files[@]}" | sort) <(contents "$ctl_deb")
check "velkor-usb-control holds exactly its files" \
  diff -u <(printf '%s\n' "${gui_files[@]}" | sort) <(contents "$gui_deb")
check "velkor-node holds exactly its files" \
  diff -u <(printf '%s\n' "${node_files[@]}" | sort) <(contents "$node_deb")
for program in velkor-usb-control velkor-usb-control-demo velkorctl velkor-node; do
  check "$program is executable" test -x "$root/usr/bin/$program"
done

# What each package pulls in. velkorctl, for machines without a desktop: nothing of Qt,
# of X or of fonts, however deep.
field() { dpkg-deb -f "$1" "$2" | tr ',' '\n' | sed 's/^ *//; s/ *$//'; }
check "velkorctl depends on hidapi" grep -qx 'libhidapi-hidraw0.*' <(field "$ctl_deb" Depends)
field "$ctl_deb" Depends | sed 's/ .*//' >"$work/ctl-depends"
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances $(cat "$work/ctl-depends") | grep -v '^ ' | sort -u >"$work/ctl-closure"
check "velkorctl pulls in no Qt, X or font package" sh -c "! grep -iE 'qt|libx|font' '$work/ctl-closure'"
check "velkorctl's dependencies are resolved" test "$(wc -l <"$work/ctl-closure")" -gt 3
for package in "velkorctl (= $version)" libqt6widgets6 libqt6svg6 qt6-qpa-plugins; do
  check "velkor-usb-control depends on $package" grep -qF "$package" <(field "$gui_deb" Depends)
done
check "the interface font travels inside the programs, not as a dependency" \
  sh -c "! dpkg-deb -f '$gui_deb' Depends | grep -q fonts-liberation"
check "velkor-usb-control's copyright gives the interface font's licence" \
  grep -qx 'License: SIL-OFL-1.1' "$root/usr/share/doc/velkor-usb-control/copyright"
check "the Chinese font is no hard dependency" sh -c "! dpkg-deb -f '$gui_deb' Depends | grep -q wqy"
for package in fonts-wqy-microhei qt6-wayland; do
  check "velkor-usb-control recommends $package" grep -qx "$package" <(field "$gui_deb" Recommends)
done
for package in libhidapi-hidraw0 adduser; do
  check "velkor-node depends on $package" grep -q "^$package" <(field "$node_deb" Depends)
done
check "velkor-node pulls in no Qt" sh -c "! dpkg-deb -f '$node_deb' Depends | grep -qi qt"
for deb in "$ctl_deb" "$node_deb"; do
  check "$(basename "$deb") comes from the one source" test "$(dpkg-deb -f "$deb" Source)" = velkor-usb-control
done
control() { dpkg-deb --ctrl-tarfile "$1" | tar -xO "./$2"; }
check "velkorctl's maintainer script is runnable" sh -n <(control "$ctl_deb" postinst)
for script in postinst prerm postrm; do
  check "velkor-node's $script is runnable" sh -n <(control "$node_deb" $script)
done
check "velkor-node's configuration file is a conffile" \
  test "$(control "$node_deb" conffiles)" = /etc/velkor-node/velkor-node.conf

# Built with the hardening flags: every executable position-independent, its
# relocations read-only and bound at start, its stack protected and its string and
# memory calls checked.
for program in velkorctl velkor-usb-control velkor-usb-control-demo velkor-node; do
  binary="$root/usr/bin/$program"
  check "$program is position-independent" sh -c "readelf -h '$binary' | grep -q 'Type:.*DYN'"
  check "$program has read-only relocations" sh -c "readelf -lW '$binary' | grep -q GNU_RELRO"
  check "$program binds at start" sh -c "readelf -dW '$binary' | grep -qE 'BIND_NOW|FLAGS_1.*NOW'"
  check "$program protects its stack" sh -c "readelf --dyn-syms -W '$binary' | grep -q __stack_chk_fail"
  check "$program has fortified calls" sh -c "readelf --dyn-syms -W '$binary' | grep -qE '__[a-z]+_chk'"
done

# Debian's own files: copyright in the machine-readable format with the LICENSE text,
# a changelog whose top entry is the packages' version.
for package in velkorctl velkor-usb-control velkor-node; do
  doc="$root/usr/share/doc/$package"
  check "$package's copyright is machine-readable" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
  check "$package's copyright holds the licence" diff -u LICENSE \
    <(awk 'found && /^$/ {exit} found {print} /^License: / {found = 1}' "$doc/copyright" | sed 's/^ //; s/^\.$//')
  zcat "$doc/changelog.Debian.gz" >"$work/changelog"
  check "$package's changelog names its version" \
    test "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version"
done

rule="$root/usr/lib/udev/rules.d/70-velkor-converters.rules"
check "the udev rule is what velkorctl prints" diff -u <("$root/usr/bin/velkorctl" udev-rule) "$rule"
check "the udev rule gives access for three pairs, two models each" \
  test "$(grep -c 'TAG+="uaccess"' "$rule")" -eq 6

# The node's rule: the same converters, for the group the service runs in, read after
# velkorctl's rule and before the rules that act on its uaccess tag.
node_rule="$root/usr/lib/udev/rules.d/70-velkor-node.rules"
unit="$root/usr/lib/systemd/system/velkor-node.service"
unit_value() { sed -n "s/^$1=//p" "$unit"; }
service_group=$(unit_value Group)
check "the service runs as its own user and group" \
  test "$(unit_value User)" = velkor-node -a "$service_group" = velkor-node
check "the node's udev rule is what velkorctl prints for the service's group" \
  diff -u <("$root/usr/bin/velkorctl" udev-rule --group "$service_group" 2>/dev/null) "$node_rule"
check "the node's udev rule gives the group the converters of velkorctl's rule" \
  diff -u <(sed 's/, MODE="0660", GROUP="'"$service_group"'"$//' "$node_rule" | grep -v '^#') <(grep -v '^#' "$rule")
check "the node's udev rule comes after velkorctl's, before the seat's" \
  test "$(printf '%s\n' 73-seat-late.rules "$(basename "$node_rule")" "$(basename "$rule")" | LC_ALL=C sort | tr '\n' ' ')" \
  = "$(basename "$rule") $(basename "$node_rule") 73-seat-late.rules "
check "the service's user is made by the install" \
  grep -q "adduser --system --group .* $(unit_value User)\$" <(control "$node_deb" postinst)

# The unit as systemd reads it, its program taken where it was extracted; and what its
# sandbox leaves exposed, by systemd's own measure from 0 to 10: at most 2 (1.5 now;
# systemd calls below 5 "OK"), so that a loosened setting shows.
sed "s|^ExecStart=/|ExecStart=$root/|" "$unit" >"$work/velkor-node.service"
check "systemd reads the unit without a complaint" \
  sh -c "systemd-analyze verify --man=no '$work/velkor-node.service' 2>&1 | (! grep .)"
check "the unit's program is the package's" \
  test "$(unit_value ExecStart | cut -d' ' -f1)" = /usr/bin/velkor-node
check "the unit reads the package's configuration file" \
  test "$(unit_value ExecStart | cut -d' ' -f2-)" = "--config /etc/velkor-node/velkor-node.conf"
check "the unit's sandbox leaves little exposed" \
  systemd-analyze security --offline=yes --threshold=20 "$work/velkor-node.service"

desktop="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
check "the desktop entry is valid" desktop-file-validate "$desktop"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
check "the desktop entry starts an installed program" test -x "$root/usr/bin/$exec_program"
check "the desktop entry's window class is its program's" grep -qx "StartupWMClass=$exec_program" "$desktop"
check "the window names itself after the desktop entry" grep -qa "$app_id" "$root/usr/bin/$exec_program"
check "the desktop entry's icon is installed" \
  test -f "$root/usr/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$desktop").svg"
check "the metainfo validates" appstreamcli validate --no-net --pedantic "$metainfo"
check "the metainfo launches the desktop entry" grep -q "<launchable type=\"desktop-id\">$app_id.desktop<" "$metainfo"
# Each line of the rule (pair and release number), as the kernel's modalias.
sed -n 's/.*ATTRS{idVendor}=="\([0-9a-f]*\)", ATTRS{idProduct}=="\([0-9a-f]*\)", ATTRS{bcdDevice}=="\([0-9a-f]*\)".*/\1 \2 \3/p' \
  "$rule" | while read -r vendor product release; do
  echo "<modalias>usb:v${vendor^^}p${product^^}d${release^^}*</modalias>"
done | sort >"$work/modaliases"
check "the udev rule names converters" test -s "$work/modaliases"
check "the metainfo names every converter of the udev rule, and only those" \
  diff -u "$work/modaliases" <(grep -o '<modalias>[^<]*</modalias>' "$metainfo" | sort)

for page in man1/velkorctl.1 man1/velkor-usb-control.1 man1/velkor-usb-control-demo.1 man8/velkor-node.8; do
  check "man $(basename "$page") reads without warnings" \
    sh -c "man --warnings -E UTF-8 -l -Tutf8 -Z '$root/usr/share/man/$page.gz' 2>&1 >/dev/null | (! grep .)"
done
check "the demo's man page is the panel's" \
  test "$(readlink "$root/usr/share/man/man1/velkor-usb-control-demo.1.gz")" = velkor-usb-control.1.gz
check "the bash completion reads" bash -n "$root/usr/share/bash-completion/completions/velkorctl"

# The programs where they land. The window programs answer --help and --version
# without a display.
upstream=${version%-*}
check "the packaged velkorctl works" \
  test "$(XDG_RUNTIME_DIR="$work" "$root/usr/bin/velkorctl" --virtual list | wc -l)" -eq 3
check "velkorctl --version" test "$("$root/usr/bin/velkorctl" --version)" = "velkorctl $upstream"
for program in velkor-usb-control velkor-usb-control-demo; do
  check "$program --version without a display" \
    test "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version)" = "$program $upstream"
  check "$program --help without a display" \
    sh -c "env -u DISPLAY -u WAYLAND_DISPLAY '$root/usr/bin/$program' --help | grep -q '^Usage: $program'"
done
check "velkor-node --version" test "$("$root/usr/bin/velkor-node" --version)" = "velkor-node $upstream"
check "velkor-node --help" sh -c "'$root/usr/bin/velkor-node' --help | grep -q '^Usage: velkor-node'"

# The node run as the service runs it, with the configuration file it ships, on the
# virtual converters and a state folder of its own, in a network namespace of its own
# so that nothing it sends (DNS-SD, registration) leaves it. It must read the file,
# serve this host alone, answer the Node API and the metrics, and stop on SIGTERM.
node_trial() {  # node_trial PROGRAM CONFIG-FILE FOLDER
  local program=$1 config=$2 folder=$3 pid status
  ip link set lo up || return
  "$program" --config "$config" --virtual --state-dir "$folder/state" 2>"$folder/node.log" &
  pid=$!
  await 30 "the node's metrics showing three converters up" three_converters_up "$folder" || true
  curl -sf http://127.0.0.1:8080/x-nmos/node/v1.3/self >"$folder/self.json"
  status=$?
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" || { echo "velkor-node exited with status $?"; cat "$folder/node.log"; return 1; }
  cat "$folder/node.log"
  return "$status"
}
three_converters_up() {  # three_converters_up FOLDER
  curl -sf http://127.0.0.1:8080/metrics >"$1/metrics" &&
    [ "$(grep -c '^velkor_converter_up{.*} 1$' "$1/metrics")" -eq 3 ]
}
# The trial runs in a shell of its own, inside the namespace.
export -f node_trial three_converters_up await
export script_name
mkdir "$work/trial"
trial=(bash -c 'node_trial "$@"' node_trial "$root/usr/bin/velkor-node" "$root/etc/velkor-node/velkor-node.conf"
  "$work/trial")
namespace="velkor-package-$$"
if [ "$(id -u)" -eq 0 ] && ip netns add "$namespace"; then
  check "velkor-node runs with the configuration file it ships" ip netns exec "$namespace" "${trial[@]}"
  ip netns delete "$namespace"
else
  check "velkor-node runs with the configuration file it ships" unshare --user --map-root-user --net "${trial[@]}"
fi
check "the shipped configuration serves this host alone" \
  test "$(grep -o 'Node API on [^ ]*' "$work/trial/node.log")" = "Node API on http://127.0.0.1:8080/x-nmos/node/v1.3/"
check "the node answered its Node API" grep -q '"id":' "$work/trial/self.json"
node_id=$(grep -o '"id": *"[^"]*"' "$work/trial/self.json" | head -1 | cut -d'"' -f4)
check "the node kept its id in its state folder" grep -qxF "$node_id" "$work/trial/state/node-id"

# lintian, as the archive would run it. Each override the packages carry gives its
# reason in the override file; the run shows them (O:, with the reason as N:).
lintian --fail-on none --show-overrides --tag-display-limit 0 "$ctl_deb" "$gui_deb" "$node_deb" >"$work/lintian.log" 2>&1
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/lintian: /'
check "lintian finds no error or warning" sh -c "! grep -E '^(E|W): ' '$work/lintian.log'"
check "lintian ran" grep -q '^O: velkorctl: ' "$work/lintian.log"
check "lintian read velkor-node" grep -q '^O: velkor-node: ' "$work/lintian.log"

# Into a staging folder: the configuration file's place is /etc whatever the prefix.
DESTDIR="$work/staged" cmake --install "$build_dir" >/dev/null
(cd "$work/staged" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
check "cmake --install places the packages' files" \
  diff -u <(printf '%s\n' "${ctl_files[@]}" "${gui_files[@]}" "${node_files[@]}" | sort) "$work/installed"

checks_summary
