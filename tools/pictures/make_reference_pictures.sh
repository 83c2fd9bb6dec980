#!/usr/bin/env bash
# Makes the reference pictures of the game's view (tests/data/pictures) that
# game_picture_test holds the renderer to: the test's own pictures of the
# start spot and mid-field at 1363 x 731, dumped as BMP by QR_TEST_PICTURE
# and stored as PNG (ImageMagick's convert). The committed ones were made at
# commit 4387235, the renderer before the shadow target was kept between
# frames; make new ones only for a change meant to alter the picture, and
# say why in its commit.
#
#   tools/pictures/make_reference_pictures.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build/tests/game" && SDL_VIDEODRIVER=dummy QR_TEST_PICTURE="$tmp/pic" \
  ./game_picture_test --gtest_filter='CGamePicture.FullScalePictureIsUnchanged' >/dev/null || true)
convert "$tmp/pic-view0.bmp" -strip "$root/tests/data/pictures/start-view.png"
convert "$tmp/pic-view1.bmp" -strip "$root/tests/data/pictures/midfield-view.png"
echo "wrote tests/data/pictures/start-view.png and midfield-view.png"
