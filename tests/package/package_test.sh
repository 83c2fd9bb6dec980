#!/usr/bin/env bash
# The Debian package, as a player gets it: built with CPack from the build
# tree, unpacked (dpkg-deb -x, no root needed) into a scratch root, and run
# from there with a scratch home and an empty current directory:
#   - the package's name, version and shared-library dependencies;
#   - the installed layout (games/, share/games/quellaret/, menu entry, icons,
#     manual page, documentation), and desktop-file-validate on the entry;
#   - `quellaret --version`;
#   - a headless replay of a fixture, whose digest must equal the build's
#     (also with the file named relative to the folder the player is in);
#   - the game started under Xvfb and closed (SIGTERM, which closes it as the
#     close button does): it exits with 1 and leaves config.ini in the scratch
#     XDG_CONFIG_HOME, and nothing in the current directory or the data folder.
#
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3  # the project's
fixture="$source/tests/data/package/walk-and-swing.qrr"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qr-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: FAILED: $*" >&2; exit 1; }
step() { echo "package test: $*"; }

step "building the package (cpack)"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$tmp"/cpack/quellaret_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb written (see above)"

[ "$(dpkg-deb -f "$deb" Package)" = quellaret ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), the project's is $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libvulkan1 libmpg123 libpugixml libtinygltf libc6; do
  case "$depends" in *"$library"*) ;; *) fail "Depends lacks $library: $depends" ;; esac
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for file in usr/games/quellaret usr/bin/quellaret-view usr/bin/quellaret-convert \
  usr/share/games/quellaret/config.ini usr/share/games/quellaret/model/mabu.mdl \
  usr/share/games/quellaret/sound/ukiukilalala.mp3 usr/share/games/quellaret/pict/ButtonClose.png \
  usr/share/games/quellaret/shader/vs1.spv usr/share/applications/quellaret.desktop \
  usr/share/man/man6/quellaret.6.gz usr/share/doc/quellaret/copyright usr/share/doc/quellaret/README.md \
  usr/share/icons/hicolor/48x48/apps/quellaret.png usr/share/icons/hicolor/256x256/apps/quellaret.png; do
  [ -e "$root/$file" ] || fail "$file is not in the package"
done
entry="$root/usr/share/applications/quellaret.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx "Exec=/usr/games/quellaret" "$entry" || fail "the menu entry does not start /usr/games/quellaret: $(grep ^Exec= "$entry")"

# A player's world: a home and a config home of their own, started from an empty folder.
mkdir -p "$tmp/home" "$tmp/config" "$tmp/cwd"
game="$root/usr/games/quellaret"
player() { (cd "$tmp/cwd" && env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$@"); }

step "quellaret --version"
player "$game" --version | grep -qx "quellaret $version (Quellaret ver$version)" || fail "--version: $(player "$game" --version)"

step "headless replay"
expected=$(cd "$build/run" && ./quellaret --replay "$fixture" --headless) || fail "the build's replay"
installed=$(player "$game" --replay "$fixture" --headless) || fail "the installed replay"
[ -n "$expected" ] && [ "$installed" = "$expected" ] || {
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  fail "the installed game's digest differs from the build's"
}
[ -z "$(find "$tmp/config" "$tmp/cwd" -mindepth 1)" ] || fail "a headless replay wrote settings or files"
# A file named relative to the folder the player started in, though the game moves to its content.
mkdir -p "$tmp/mine" && cp "$fixture" "$tmp/mine/bug.qrr"
relative=$(cd "$tmp/mine" && env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$game" --replay bug.qrr --headless) ||
  fail "a replay named relative to the start folder"
[ "$relative" = "$expected" ] || fail "the replay named relative to the start folder gives another digest"

step "the game under Xvfb, closed"
cat >"$tmp/start.sh" <<'START'
#!/usr/bin/env bash
# Under xvfb-run: starts the game, waits for its window, closes it.
game=$1
unset SDL_VIDEODRIVER
SDL_AUDIODRIVER=dummy "$game" >"$PWD/../game.out" 2>"$PWD/../game.err" &
pid=$!
window=
for _ in $(seq 1 120); do
  window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
[ -n "$window" ] || { echo "the game's window never appeared" >&2; kill "$pid" 2>/dev/null; wait "$pid"; exit 90; }
sleep 1
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; echo "the game did not close" >&2; exit 91; }
wait "$pid"
START
chmod +x "$tmp/start.sh"
status=0
player xvfb-run -a -s "-screen 0 1280x720x24" "$tmp/start.sh" "$game" || status=$?
[ "$status" -eq 1 ] || { cat "$tmp/game.err" >&2; fail "the game's close ended with status $status, not 1"; }
settings="$tmp/config/quellaret/config.ini"
[ -f "$settings" ] || { cat "$tmp/game.err" >&2; fail "no config.ini under XDG_CONFIG_HOME"; }
cmp -s "$settings" "$root/usr/share/games/quellaret/config.ini" || fail "the player's config.ini differs from the shipped default"
[ -z "$(ls -A "$tmp/cwd")" ] || fail "the game wrote into the current directory: $(ls -A "$tmp/cwd")"
[ "$(ls -A "$tmp/config/quellaret")" = config.ini ] || fail "stray files beside the settings: $(ls -A "$tmp/config/quellaret")"
[ ! -e "$tmp/home/.config" ] || fail "the settings went to HOME although XDG_CONFIG_HOME is set"
step "passed"
