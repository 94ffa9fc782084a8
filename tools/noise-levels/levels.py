"""What fit.py and evaluate.py share: the classic settings as the host
stand-in replays them, runs of the host stand-in, the noise estimate
computed as the program does it, its level formulas, and measures in the
program's Lcc space.

Images are 8-bit RGB arrays (height, width, 3) of uint8."""
import os, subprocess, sys, tempfile, zlib
from concurrent.futures import ThreadPoolExecutor

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools", "denoise-models"))
import measures  # noqa: E402,F401  (the shared photographs, degradations and measures)

# The recorded classic settings (host/samples/classic.descriptor): key -> (type, value).
CLASSIC = os.path.join(ROOT, "host", "samples", "classic.descriptor")
KEYS = {"auto": "6B414D6F", "LmNoise": "6B414C4E", "LmSmooth": "6B414C53", "CrNoise": "6B41434E",
        "CrSmooth": "6B414353", "BlurLerp": "6B41424C",
        "mode": "6B4D4E6F", "model": "6B4D4149"}  # "kMNo" (0: AI), "kMAI" (the AI model)

# The level formulas: value = nearest((m x slope + offset) x scale), per level, with the
# scale the program's (0.1 / 5 x 100 and so on).
SCALES = {"LmNoise": 0.1 / 5 * 100, "LmSmooth": 0.1 / 10 * 100, "CrNoise": 0.1 / 20 * 100,
          "CrSmooth": 0.2 / 40 * 100}
# The constants the levels were first computed with.
FIRST = {"LmNoise": (0.006, 8), "LmSmooth": (0.009, 4), "CrNoise": (0.008, 25), "CrSmooth": (0.01, 30)}
FIRST_THRESHOLDS = (0.14, 0.28)


def program_constants():
    """(constants, thresholds) as filter/NoiseEstimate.cpp has them: {level: (slope, offset)} with "Guide"
    for the guide blend, (luminance, chroma) edge thresholds."""
    import re
    text = open(os.path.join(ROOT, "filter", "NoiseEstimate.cpp")).read()
    v = {n: float(x) for n, x in re.findall(r"constexpr float (k\w+) = ([-0-9.e]+)f;", text)}
    names = {"LmNoise": "kLumNoise", "LmSmooth": "kLumSmooth", "CrNoise": "kChromaNoise", "CrSmooth": "kChromaSmooth",
             "Guide": "kGuide"}
    return ({k: (v[n + "Slope"], v[n + "Offset"]) for k, n in names.items()},
            (v["kLumThreshold"], v["kChromaThreshold"]))


def seed(*parts):
    return zlib.crc32(":".join(str(p) for p in parts).encode())


def degrade(clean, sigma, quality, key):
    """clean (uint8 RGB) plus Gaussian noise of sigma/255 per sample, seeded by key, clipped and
    quantised to 8 bits; then JPEG of quality (4:2:0) when quality is not None."""
    x = clean.astype(np.float64) / 255.0
    if sigma:
        x = x + sigma / 255.0 * np.random.default_rng(seed(key)).standard_normal(x.shape)
    x = measures.quantise(x)
    if quality:
        x = measures.jpeg(x[:, :, ::-1], quality)[:, :, ::-1]  # the shared helper works in BGR
    return np.round(x * 255.0).astype(np.uint8)


def psnr(a, b):
    return measures.psnr(a.astype(np.float64) / 255.0, b.astype(np.float64) / 255.0)


def best_blur(noisy, clean):
    s, p = measures.best_blur(noisy.astype(np.float32) / 255.0, clean.astype(np.float32) / 255.0)
    return s, p


# ---- the host stand-in ---------------------------------------------------------------------
def build_dir():
    return os.environ.get("CALMORA_BUILD", os.path.join(ROOT, "build"))


def descriptor(values):
    """The classic descriptor text with values (name in KEYS -> int) replaced."""
    lines = open(CLASSIC).read().splitlines()
    codes = {KEYS[k]: v for k, v in values.items()}
    out = []
    for line in lines:
        f = line.split()
        if len(f) == 3 and f[0] in codes:
            line = f"{f[0]} {f[1]} {int(codes[f[0]])}"
        out.append(line)
    return "\n".join(out) + "\n"


def run_host(img, values, threads=1):
    """The host stand-in's run of the classic settings with values replaced over img, without
    the dialog; the output image. The program's worker pool gets threads threads."""
    from PIL import Image
    build = build_dir()
    plugin = os.path.join(build, "Calmora.app", "Contents", "PlugIns", "CalmoraThunk.plugin")
    with tempfile.TemporaryDirectory(prefix="noise-levels.") as work:
        src, dst, desc = (os.path.join(work, n) for n in ("in.png", "out.png", "replay.descriptor"))
        Image.fromarray(img).save(src)
        with open(desc, "w") as f:
            f.write(descriptor(values))
        env = dict(os.environ, VORLA_OVERRIDE_THREADS=str(threads), QT_QPA_PLATFORM="offscreen")
        r = subprocess.run([os.path.join(build, "host", "calmora_host"), "--plugin", plugin, "--in", src,
                            "--out", dst, "--no-dialog", "--descriptor", desc],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
        if r.returncode != 0 or not os.path.exists(dst):
            raise RuntimeError(f"calmora_host failed ({r.returncode}): {r.stdout.decode(errors='replace')[-2000:]}")
        return np.asarray(Image.open(dst).convert("RGB"))


def run_many(jobs, workers=3):
    """[(img, values)] -> outputs, at most workers runs at a time, each with one worker thread."""
    with ThreadPoolExecutor(workers) as pool:
        return list(pool.map(lambda j: run_host(*j), jobs))


# ---- the estimate, as the program computes it ----------------------------------------------
def lcc(img):
    """8-bit RGB -> the program's Lcc planes (float32, [0, 1], chroma centred on 0.5)."""
    x = img.astype(np.float32) / np.float32(255)
    r, g, b = x[:, :, 0], x[:, :, 1], x[:, :, 2]
    f = np.float32
    y = f(0.114) * b + (f(0.299) * r + f(0.587) * g)
    c1 = f(0.5) * b + (f(-0.16874) * r + f(-0.33126) * g) + f(0.5)
    c2 = f(-0.08131) * b + (f(0.5) * r + f(-0.41869) * g) + f(0.5)
    return np.stack([y, c1, c2])


def centred_window(shape, n=512):
    h, w = shape
    x0, y0 = int((w - n) / 2), int((h - n) / 2)
    return (min(max(y0, 0), h), min(max(y0 + n, 0), h)), (min(max(x0, 0), w), min(max(x0 + n, 0), w))


def _pass(v, p, axis, th):
    """One edge-preserving 13-tap pass along axis: the edge test on v, the values from p."""
    n = v.shape[axis]
    W = np.zeros_like(v)
    S = np.zeros_like(v)
    for d in range(-6, 7):
        if abs(d) >= n:
            continue
        lo, hi = max(0, -d), n - max(0, d)  # centres whose tap at +d exists
        sl_c = [slice(None)] * v.ndim
        sl_t = [slice(None)] * v.ndim
        sl_c[axis], sl_t[axis] = slice(lo, hi), slice(lo + d, hi + d)
        sl_c, sl_t = tuple(sl_c), tuple(sl_t)
        e = th - np.abs(v[sl_t] - v[sl_c])
        wt = np.where(e > 0, e * np.float32(7 + abs(d)), np.float32(0))
        W[sl_c] += wt
        S[sl_c] += wt * p[sl_t]
    return S / W


def estimate(img, thresholds=(0.14, 0.28)):
    """(luminance m, chroma m, luminance histogram, chroma histogram) of the centred 512 x 512
    window of img, as the program measures them (in double where it sums in single precision)."""
    (y0, y1), (x0, x1) = centred_window(img.shape[:2])
    V = lcc(img[y0:y1, x0:x1])
    th = np.array([thresholds[0], thresholds[1], thresholds[1]], np.float32)[:, None, None]
    P = _pass(V, V, 2, th)
    r = _pass(V, P, 1, th) - V
    bins = np.minimum(np.floor(np.abs(r) * 255 + 0.5), 255).astype(int)
    hl = np.bincount(bins[0].ravel(), minlength=256)
    hc = np.bincount(bins[1:].ravel(), minlength=256)
    n = V.shape[1] * V.shape[2]
    q = (r.astype(np.float64) ** 2)
    return q[0].sum() * 6502500 / n, q[1:].sum() * 6502500 / (2 * n), hl, hc


def nearest(v):
    return int(np.floor(v + 0.5)) if v >= 0 else -int(np.floor(-v + 0.5))


def levels(mL, mC, hl, hc, consts):
    """The four levels from the measures, with consts {level: (slope, offset)}, limited to 0-100
    as the run takes them; 0 where the histogram has nothing beyond bin 0."""
    out = {}
    for name, m, h in (("LmNoise", mL, hl), ("LmSmooth", mL, hl), ("CrNoise", mC, hc), ("CrSmooth", mC, hc)):
        slope, offset = consts[name]
        v = nearest((m * slope + offset) * SCALES[name]) if h[1:].any() else 0
        out[name] = min(max(v, 0), 100)
    return out


def guide(mL, hl, consts):
    """The guide blend (BlurLerp) of the run: nearest(mL x slope + offset) limited to 0-100, 80 where
    the luminance histogram has nothing beyond bin 0."""
    slope, offset = consts["Guide"]
    return min(max(nearest(mL * slope + offset), 0), 100) if hl[1:].any() else 80


def lcc_mse(out, clean):
    """Mean squared error of the luminance and of the two chroma channels (Lcc units)."""
    a, b = lcc(out).astype(np.float64), lcc(clean).astype(np.float64)
    d = (a - b) ** 2
    return d[0].mean(), d[1:].mean()
