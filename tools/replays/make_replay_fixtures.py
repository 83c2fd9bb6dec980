#!/usr/bin/env python3
"""Makes the replay fixtures of tests/data/replays with a built game.

    tools/replays/make_replay_fixtures.py build/run/quellaret tests/data/replays

Each fixture is a random run of arrow keys and swings (a fixed random
generator, so the same files every time) whose END falls on a tick where the
enemy lies knocked down (the DOWN clip), found by replaying ever longer
prefixes headless. Beside each FILE.replay it writes FILE.digest, the
headless replay's output, which the replay tests hold the game to. Run by
hand when the fixtures are to be remade; the digests then record the game
as it plays at that moment.
"""
import os
import random
import subprocess
import sys
import tempfile

ARROWS = [37, 38, 39, 40]
SPACE = 32


def events_for(rng, ticks):
    """Arrow presses of 10 to 60 ticks, now and then a swing."""
    events, tick = [], 3
    while tick < ticks:
        key = rng.choice(ARROWS)
        hold = rng.randint(10, 60)
        events.append((tick, "DOWN", key))
        if rng.random() < 0.5:
            swing = tick + rng.randint(1, hold)
            events.append((swing, "DOWN", SPACE))
            events.append((swing + 2, "UP", SPACE))
        events.append((tick + hold, "UP", key))
        tick += hold + rng.randint(0, 8)
    return sorted(events, key=lambda e: e[0])


def text(seed, events, end):
    lines = ["QUELLARET-REPLAY 1", f"SEED {seed}"]
    lines += [f"{t} {kind} {key}" for t, kind, key in events if t < end]
    lines.append(f"END {end}")
    return "\n".join(lines) + "\n"


def replay(game, content, path):
    with open(path, "w") as f:
        f.write(content)
    out = subprocess.run([os.path.abspath(game), "--replay", path, "--headless"], cwd=os.path.dirname(os.path.abspath(game)),
                         capture_output=True, text=True, check=True).stdout
    return out


def main():
    game, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(20261217)
    made = 0
    scratch = tempfile.mktemp(suffix=".replay")
    while made < 3:
        seed = rng.randint(0, 2**32 - 1)
        events = events_for(rng, 2400)
        for end in range(300, 2400, 15):
            content = text(seed, events, end)
            digest = replay(game, content, scratch)
            if "DEZUV" in digest and "clip DOWN" in digest.split("DEZUV", 1)[1].split("\n", 1)[0]:
                name = os.path.join(out_dir, f"knockdown{made + 1}")
                with open(name + ".replay", "w") as f:
                    f.write(content)
                with open(name + ".digest", "w") as f:
                    f.write(digest)
                print(f"{name}: seed {seed}, END {end}")
                made += 1
                break
    os.unlink(scratch)


if __name__ == "__main__":
    main()
