"""The short sounds of play: food dropped in the water, a piece set down, a craft finished, coins and
a claimed reward.

Each is synthesised here from sines and seeded noise, so every build gives the same files, and written
as the ambient loop is (16-bit PCM WAV at 44.1 kHz), in mono to keep them small: they are under a
second and are placed in the stereo field by nothing but the mixer. Every sound starts from silence
with a few milliseconds of attack and decays to exact silence, so none clicks at its start or end.
"""

import array
import math
import random
import struct
import wave

RATE = 44100

# effect name -> file under the packaged assets/ tree; the game's effect table names the same files
FILES = {name: "sounds/%s.wav" % name for name in ("feed", "place", "craft", "coins", "reward")}


def _buffer(seconds):
    return array.array("f", bytes(4 * int(seconds * RATE)))


def _tone(out, start, freq, amp, decay, partials=((1.0, 1.0),), attack=0.004, glide=0.0):
    """A struck tone at `start` seconds: partials (ratio, weight) of `freq`, exponential decay."""
    first = int(start * RATE)
    phases = [0.0] * len(partials)
    for j in range(first, len(out)):
        t = (j - first) / RATE
        env = amp * min(1.0, t / attack) * math.exp(-t / decay)
        if env < 1e-5 and t > attack:
            break
        f = freq * (1.0 + glide * t)
        v = 0.0
        for k, (ratio, weight) in enumerate(partials):
            phases[k] += math.tau * f * ratio / RATE
            # higher partials die faster, as on a real bar or bell
            v += weight * math.exp(-t * ratio / (decay * 6)) * math.sin(phases[k])
        out[j] += env * v


def _noise_burst(out, rng, start, amp, decay, smooth):
    """A soft burst of noise, low-passed by a one-pole filter (smooth near 1 is darker)."""
    first = int(start * RATE)
    y = 0.0
    for j in range(first, min(len(out), first + int(decay * 8 * RATE))):
        t = (j - first) / RATE
        y = smooth * y + (1 - smooth) * rng.uniform(-1, 1)
        out[j] += amp * min(1.0, t / 0.002) * math.exp(-t / decay) * y


def feed(rng):
    """Pellets dropping into the water: a few small plops, each a bubble rising in pitch."""
    out = _buffer(0.55)
    t = 0.01
    for _ in range(4):
        _tone(out, t, rng.uniform(520, 820), rng.uniform(0.35, 0.5), rng.uniform(0.025, 0.04), glide=rng.uniform(5, 9))
        _noise_burst(out, rng, t, 0.05, 0.012, 0.7)
        t += rng.uniform(0.06, 0.11)
    return out


def place(rng):
    """A piece set down on the gravel: a low wooden knock and a short scatter of grit."""
    out = _buffer(0.32)
    _tone(out, 0.005, 170, 0.6, 0.05, partials=((1.0, 1.0), (2.7, 0.35), (5.1, 0.12)), attack=0.002)
    _noise_burst(out, rng, 0.005, 0.18, 0.02, 0.85)
    _noise_burst(out, rng, 0.045, 0.06, 0.015, 0.8)
    return out


def craft(rng):
    """A job done at the workshop: two soft marimba notes, rising a fourth."""
    out = _buffer(0.95)
    bar = ((1.0, 1.0), (3.93, 0.25), (9.2, 0.06))
    _tone(out, 0.005, 783.99, 0.42, 0.16, partials=bar)   # G5
    _tone(out, 0.15, 1046.5, 0.45, 0.22, partials=bar)    # C6
    return out


def coins(rng):
    """Coins: two bright clinks, inharmonic like small metal discs."""
    out = _buffer(0.5)
    disc = ((1.0, 1.0), (2.41, 0.6), (3.87, 0.35), (5.3, 0.2))
    _tone(out, 0.005, rng.uniform(2050, 2150), 0.28, 0.06, partials=disc, attack=0.001)
    _tone(out, 0.085, rng.uniform(2350, 2450), 0.24, 0.08, partials=disc, attack=0.001)
    return out


def reward(rng):
    """A reward claimed: a rising arpeggio on a soft bell, the last note held."""
    out = _buffer(1.5)
    bell = ((1.0, 1.0), (2.0, 0.3), (3.01, 0.12))
    for k, (freq, at) in enumerate(((523.25, 0.005), (659.25, 0.1), (783.99, 0.2), (1046.5, 0.3))):
        _tone(out, at, freq, 0.3 + 0.03 * k, 0.12 if k < 3 else 0.3, partials=bell)
    return out


SYNTHS = {"feed": feed, "place": place, "craft": craft, "coins": coins, "reward": reward}


def render(name, path):
    out = SYNTHS[name](random.Random("velmora-" + name))
    peak = max(abs(v) for v in out) or 1.0
    scale = 0.7 / peak  # a touch below the loop's ceiling: effects sit over it, never clip
    n = len(out)
    fade = int(0.02 * RATE)  # the last 20 ms go to exact silence
    frames = bytearray()
    pack = struct.Struct("<h").pack
    for i, v in enumerate(out):
        gain = min(1.0, (n - 1 - i) / fade)
        frames += pack(int(round(v * scale * gain * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
