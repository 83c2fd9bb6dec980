#!/usr/bin/env bash
# scripts/check-layers on a copy of src/: the tree as it is passes; a planted
# upward include or upward forward declaration fails and is named.
# Usage: check_layers_test.sh <repository root>
set -uo pipefail
repo=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Runs the check on a fresh copy of src/ after `plant` (a command run inside
# the copy); expects the exit code and, when failing, the text in the output.
expect() {
  local description=$1 want=$2 text=$3 plant=$4
  rm -rf "$scratch/src" && cp -r "$repo/src" "$scratch/src"
  (cd "$scratch" && eval "$plant")
  local output rc
  output=$("$repo/scripts/check-layers" "$scratch" 2>&1)
  rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -qF -- "$text" <<<"$output"; then
    echo "FAILED: $description (exit $rc, wanted $want; wanted \"$text\" in:)"
    echo "$output" | sed 's/^/  /'
    failures=$((failures + 1))
  else
    echo "ok: $description"
  fi
}

expect "the tree as it is" 0 "points down" ":"
expect "game names the view" 1 "src/game must not name app's CDispWindow" \
  "printf 'class CDispWindow;\n' >> src/game/CCharacterBase.h"
expect "inside a namespace on one line" 1 "src/core must not name game's CModelRegistry" \
  "printf 'namespace x { class CModelRegistry; }\n' >> src/core/CList.h"
expect "assets names a scene object" 1 "src/assets must not name game's CCharacterBase" \
  "printf 'struct CCharacterBase;\n' >> src/assets/CColliderSet.h"
expect "render names the other middle layer" 1 "src/render must not name collada's" \
  "printf 'class CColladaDocument;\n' >> src/render/CCamera.h"
expect "a lower name is fine" 0 "points down" \
  "printf 'class CModelData;\n' >> src/game/FrameTick.h"
expect "an upward include" 1 "src/audio must not include game/" \
  "printf '#include \"game/CGameWorld.h\"\n' >> src/audio/CSoundManager.h"
[ "$failures" -eq 0 ]
