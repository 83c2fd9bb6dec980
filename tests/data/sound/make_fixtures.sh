#!/usr/bin/env bash
# Makes the sound fixtures of this folder with sox, lame and ImageMagick
# (Debian packages sox, lame, imagemagick). Every file is a sine tone made
# here or a picture of noise; nothing comes from elsewhere. The tests know
# each tone's frequency and level, so keep them in step with any change.
# Run from anywhere; writes into this folder. No dither (-D), so the same
# commands give the same bytes.
set -euo pipefail
cd "$(dirname "$0")"

# WAV files, 0.25 s each (a whole number of periods, so they loop without a
# click), peak 0.1 of full scale.
tone() { sox -D -n "$@"; }
# sox writes WAVE_FORMAT_EXTENSIBLE for more than 16 bits; -t wavpcm keeps the plain header.
tone -r 22050 -c 2 -b 24 -e signed ext_pcm24_stereo.wav synth 0.25 sine 440 sine 880 vol 0.1
tone -r 22050 -c 1 -b 32 -e signed ext_pcm32_mono.wav synth 0.25 sine 332 vol 0.1
tone -r 22050 -c 1 -b 24 -e signed -t wavpcm pcm24_mono.wav synth 0.25 sine 552 vol 0.1
tone -r 22050 -c 1 -b 32 -e floating-point float32_mono.wav synth 0.25 sine 660 vol 0.1
tone -r 22050 -c 1 -b 8 -e unsigned pcm8_mono.wav synth 0.25 sine 772 vol 0.1

# MP3: one second of 550 Hz at 0.25 of full scale, 44100 Hz stereo, 128
# kbit/s, with lame's Info frame first and no tag.
sox -D -n -r 44100 -c 2 -b 16 tone.wav synth 1.0 sine 550 vol 0.25
lame --quiet --noreplaygain -b 128 tone.wav tone.mp3

# A 30 KB picture of noise, and the MP3 with lame's own tags: an ID3v2.3 tag
# holding the picture in front of the audio and an ID3v1 tag behind it.
convert -seed 7 -size 124x124 xc:gray +noise Random -strip -define png:exclude-chunks=date,time cover.png
lame --quiet --noreplaygain -b 128 --ti cover.png --tt "Tone" --ta "Quellaret tests" --add-id3v2 tone.wav tone_lame_tags.mp3
rm tone.wav
