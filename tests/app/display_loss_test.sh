#!/usr/bin/env bash
# The display taken away under the running game, as when the X server stops
# or a remote desktop drops: each run starts its own Xvfb, starts the game
# there (recording its input), waits for the window, lets the game run a
# varying moment, then kills the X server (SIGKILL, no goodbye). The game
# must end within 2 s with status 3 and the line "display connection lost",
# with no sanitizer report; the recording must end with its END line (or,
# when the loss came while the window was still being made, with a whole
# line: it replays as a recording cut short), and the player's config.ini
# must be whole (as at a close) or not written.
# A last run sends SIGHUP instead, which must end the game as its close does.
#
#   display_loss_test.sh GAME RUN_DIR SETTINGS [RUNS] [LIMIT_MS]
#
# SETTINGS is the config.ini each run starts with (the build's default, as
# the program writes it, so that a save at the loss gives the same bytes).
# LIMIT_MS (default 2000) bounds the time from the loss to the end. The
# AddressSanitizer build is given more: on a busy 2-core machine its frame in
# progress alone, which the end waits for, can take over a second.
set -uo pipefail
game=$1
rundir=$2
start_settings=$3
runs=${4:-20}
limit_ms=${5:-2000}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qr-display-loss.XXXXXX")
xpid=
gpid=
cleanup() {
  { [ -n "$gpid" ] && kill -KILL "$gpid" && wait "$gpid"; } 2>/dev/null
  { [ -n "$xpid" ] && kill -KILL "$xpid" && wait "$xpid"; } 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "display loss test: FAILED: $*" >&2; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts Xvfb on a free display; sets xpid and display.
start_x() {
  rm -f "$tmp/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$tmp/displayfd" 2>"$tmp/xvfb.err" &
  xpid=$!
  for _ in $(seq 1 100); do
    [ -s "$tmp/displayfd" ] && break
    sleep 0.05
  done
  [ -s "$tmp/displayfd" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"
  display=:$(head -n 1 "$tmp/displayfd")
}

# The game starts in a folder of its own that holds the content (links into
# the run directory), so its config.ini is the one of that folder.
mkdir -p "$tmp/game"
for entry in model sound pict shader; do ln -s "$rundir/$entry" "$tmp/game/$entry"; done
settings="$tmp/game/config.ini"

# Starts the game on $display; sets gpid; waits for its window.
start_game() {
  local run=$1
  shift
  # Under AddressSanitizer: memory errors, not the leaks of the GL driver at
  # the normal close (the leak check there takes seconds).
  (cd "$tmp/game" && exec env -u SDL_VIDEODRIVER DISPLAY="$display" ASAN_OPTIONS=detect_leaks=0 \
    SDL_AUDIODRIVER=dummy "$game" --record "$tmp/run$run.qrr" "$@" >"$tmp/game.out" 2>"$tmp/game.err") &
  gpid=$!
  local window=
  for _ in $(seq 1 200); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$gpid" 2>/dev/null | head -n 1) && [ -n "$window" ] && return 0
    if ! kill -0 "$gpid" 2>/dev/null; then
      # Another X server of the machine took the display number in between.
      grep -q "cannot open the display" "$tmp/game.err" && { wait "$gpid"; gpid=; return 2; }
      fail "run $run: the game ended before its window showed: $(cat "$tmp/game.err")"
    fi
    sleep 0.05
  done
  fail "run $run: the game's window never appeared"
}

# A fresh X server and the game on it, tried again when the display number
# was lost to another server.
start_both() {
  for _ in 1 2 3; do
    start_x
    start_game "$@" && return 0
    kill -KILL "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    xpid=
  done
  fail "run $1: no X server could be started for the game"
}

# Waits up to limit_ms for the game to end; sets status and took_ms.
wait_game() {
  local limit_ms=$1 start
  start=$(now_ms)
  while kill -0 "$gpid" 2>/dev/null && [ $(( $(now_ms) - start )) -lt "$limit_ms" ]; do sleep 0.01; done
  took_ms=$(( $(now_ms) - start ))
  if kill -0 "$gpid" 2>/dev/null; then
    # Where it hangs, for the report.
    command -v gdb >/dev/null && gdb -p "$gpid" -batch -ex "thread apply all bt 20" 2>/dev/null |
      grep -E '^(Thread|#)' | grep -vE 'futex|pthread_cond|start_thread|clone' >&2
    kill -KILL "$gpid" 2>/dev/null
    wait "$gpid" 2>/dev/null
    gpid=
    return 1
  fi
  wait "$gpid"
  status=$?
  gpid=
}

check_leftovers() {
  local run=$1
  if grep -qE "AddressSanitizer|LeakSanitizer|runtime error:|malloc|double free" "$tmp/game.err"; then
    cat "$tmp/game.err" >&2
    fail "run $run: a sanitizer or the allocator reported"
  fi
  local last
  last=$(tail -n 1 "$tmp/run$run.qrr")
  [ -z "$(tail -c 1 "$tmp/run$run.qrr")" ] || fail "run $run: the recording ends in the middle of a line"
  if [[ "$last" =~ ^END\ [0-9]+$ ]]; then
    ended=$((ended + 1))
  else
    [[ "$last" =~ ^(SEED\ [0-9]+|[0-9]+\ (DOWN|UP)\ [0-9]+)$ ]] || fail "run $run: the recording ends with '$last'"
  fi
  cmp -s "$settings" "$start_settings" || fail "run $run: config.ini is not the one the game started with, whole"
  [ -z "$(find "$tmp/game" -maxdepth 1 -name '.config.ini*')" ] || fail "run $run: a temporary settings file was left"
}

ended=0
for run in $(seq 1 "$runs"); do
  cp "$start_settings" "$settings"
  start_both "$run"
  # From at once to 0.9 s after the window showed, so the loss meets the
  # start and the loop in different places.
  sleep "0.$(( (run * 7) % 10 ))"
  kill -KILL "$xpid"
  wait "$xpid" 2>/dev/null
  xpid=
  wait_game "$limit_ms" || { cat "$tmp/game.err" >&2; fail "run $run: the game still ran $limit_ms ms after the display went (hang)"; }
  echo "run $run: status $status after $took_ms ms"
  [ "$status" -eq 3 ] || { cat "$tmp/game.err" >&2; fail "run $run: status $status, not 3"; }
  grep -q "display connection lost" "$tmp/game.err" || { cat "$tmp/game.err" >&2; fail "run $run: no 'display connection lost' line"; }
  [ "$(grep -c . "$tmp/game.err")" -eq 1 ] || { cat "$tmp/game.err" >&2; fail "run $run: more than the one line on standard error"; }
  check_leftovers "$run"
done

lossEnded=$ended
# A hang-up (the terminal closed) ends the game as its close button does:
# the settings are written (the game starts without them here).
rm -f "$settings"
start_both hup
sleep 0.5
kill -HUP "$gpid"
wait_game 10000 || fail "SIGHUP: the game still ran after 10 s"
echo "SIGHUP: status $status after $took_ms ms"
[ "$status" -eq 1 ] || { cat "$tmp/game.err" >&2; fail "SIGHUP: status $status, not 1"; }
[ -f "$settings" ] || fail "SIGHUP: the settings were not saved as at a close"
check_leftovers hup
tail -n 1 "$tmp/runhup.qrr" | grep -qE '^END [0-9]+$' || fail "SIGHUP: the recording has no END line"
kill -TERM "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
xpid=
echo "display loss test: passed ($runs runs; $lossEnded recordings got their END line, the others were cut short while the window was made)"
