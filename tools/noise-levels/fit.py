#!/usr/bin/python3
"""Calibrates the constants of the automatic noise levels on training photographs.

  /usr/bin/python3 tools/noise-levels/fit.py [--workers 3]

Training photographs: those of Debian's mate-backgrounds and ukui-wallpapers
(measures.PHOTO_GLOBS; apt-get install --no-install-recommends mate-backgrounds
ukui-wallpapers), each downscaled by area averaging (factor min(w, h) // 360, at
least 2) so that its own noise and compression vanish, and its centred 320 x 320
crop. Never the evaluation photographs of skimage.

Cases: each crop clean, with Gaussian noise of sigma 3 ... 50 (clipped, 8-bit), and
with noise followed by JPEG (4:2:0). For each case calmora_levels_probe (built with
the program) runs the classic pipeline over a grid of levels, with the luminance pair
(LmNoise, LmSmooth) and the chroma pair (CrNoise, CrSmooth) set to the same grid
point; the luminance and chroma errors of the result are read separately (the
pipeline denoises each Lcc channel on its own). The grids are kept in
build/noise-levels/grid.json, so a second run only fits.

The fit: for the luminance and for the chroma pair, the slopes and offsets of the
level formulas value = nearest((m x slope + offset) x scale), limited to 0-100,
that maximise the mean over the cases of the PSNR read from the case's grid
(bilinear in the levels), where m is the case's mean squared residual as the
program measures it. Prints the constants and the mean loss against each case's
best grid point and against the recorded defaults.
"""
import argparse, glob, json, os, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levels as L  # noqa: E402

CROP = 320
CASES = [(0, None), (3, None), (5, None), (8, None), (10, None), (15, None), (20, None), (25, None),
         (35, None), (50, None), (5, 40), (10, 20), (15, 30)]
GRID = [0, 15, 30, 45, 60, 80, 100]


def training_photos(base=360):
    from PIL import Image
    paths = sorted(p for g in L.measures.PHOTO_GLOBS for p in glob.glob(g))
    if not paths:
        sys.exit("no training photographs: apt-get install --no-install-recommends mate-backgrounds ukui-wallpapers")
    out = {}
    for p in paths:
        a = np.asarray(Image.open(p).convert("RGB"), np.float64)
        f = max(2, min(a.shape[:2]) // base)
        h, w = a.shape[0] // f * f, a.shape[1] // f * f
        a = a[:h, :w].reshape(h // f, f, w // f, f, 3).mean(axis=(1, 3))
        y0, x0 = (a.shape[0] - CROP) // 2, (a.shape[1] - CROP) // 2
        out[os.path.basename(p).rsplit(".", 1)[0]] = np.round(a[y0:y0 + CROP, x0:x0 + CROP]).astype(np.uint8)
    return out


def case_key(name, sigma, quality):
    return f"{name}:{sigma}:{quality}"


def probe_rows(clean, noisy, work, key, lines):
    """calmora_levels_probe over noisy (against clean) for the input lines: a row of (luminance,
    chroma, RGB) errors per line."""
    from PIL import Image
    c, n = os.path.join(work, key.replace(":", "_") + ".clean.png"), os.path.join(work, key.replace(":", "_") + ".png")
    Image.fromarray(clean).save(c)
    Image.fromarray(noisy).save(n)
    r = subprocess.run([os.path.join(L.build_dir(), "filter", "calmora_levels_probe"), c, n], input=lines.encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, VORLA_OVERRIDE_THREADS="1"), check=True)
    os.remove(c)
    os.remove(n)
    return [list(map(float, l.split())) for l in r.stdout.decode().split("\n") if l.strip()]


def run_and_keep(store, jobs, one, path, workers):
    """one(job) -> (case key, value) for every job, at most workers at a time; each value goes into
    store["cases"], and store is written to path every ten cases."""
    t0 = time.time()
    with ThreadPoolExecutor(workers) as pool:
        for i, (k, v) in enumerate(pool.map(one, jobs)):
            store["cases"][k] = v
            if i % 10 == 9 or i == len(jobs) - 1:
                json.dump(store, open(path + ".tmp", "w"))
                os.replace(path + ".tmp", path)
                print(f"  {i + 1}/{len(jobs)} cases [{time.time() - t0:.0f} s]", flush=True)
    return store


def probe(clean, noisy, work, key):
    rows = probe_rows(clean, noisy, work, key, "".join(f"{a} {b} {a} {b}\n" for a in GRID for b in GRID))
    g = np.array(rows).reshape(len(GRID), len(GRID), 3)
    return dict(lum=g[:, :, 0].tolist(), chroma=g[:, :, 1].tolist(), rgb=g[:, :, 2].tolist())


def build_grids(photos, path, workers):
    grids = json.load(open(path)) if os.path.exists(path) else {}
    if grids.get("grid") != GRID:
        grids = {"grid": GRID, "cases": {}}
    work = os.path.dirname(path)
    todo = []
    for name, clean in photos.items():
        for sigma, q in CASES:
            k = case_key(name, sigma, q)
            if k not in grids["cases"]:
                todo.append((k, clean, L.degrade(clean, sigma, q, "train:" + k)))

    def one(job):
        k, clean, noisy = job
        return k, probe(clean, noisy, work, k)

    return run_and_keep(grids, todo, one, path, workers)


def interp(grid, a, b):
    """Bilinear value of a GRID x GRID table at levels (a, b)."""
    G = np.array(GRID, float)

    def locate(v):
        i = int(np.clip(np.searchsorted(G, v) - 1, 0, len(G) - 2))
        return i, (v - G[i]) / (G[i + 1] - G[i])

    (i, u), (j, w) = locate(a), locate(b)
    t = np.asarray(grid)
    return ((1 - u) * (1 - w) * t[i, j] + u * (1 - w) * t[i + 1, j] + (1 - u) * w * t[i, j + 1]
            + u * w * t[i + 1, j + 1])


def db(mse):
    return -10 * np.log10(mse)


def value(m, slope, offset, scale):
    return min(max(L.nearest((m * slope + offset) * scale), 0), 100)


# Kinds of case on which the levels must not fall behind the recorded ones (30, 30) by more than
# this (dB, per channel group, mean over the photographs); each dB behind costs PENALTY dB of score.
TOLERANCE = {(0, None): 0.3, (3, None): 0.1, (5, None): 0.1, (8, None): 0.1, (10, None): 0.1, (15, None): 0.1,
             (20, None): 0.1, (25, None): 0.1, (5, 40): -0.05, (10, 20): -0.05, (15, 30): -0.05}
PENALTY = 5.0


def score(params, cases, which, names):
    """Mean PSNR (dB) over cases of the channel group which with the formulas' params, less the
    penalties of the kinds of case that fall behind the recorded levels."""
    (s1, o1), (s2, o2) = params
    per_kind = {}
    for c in cases:
        m = c["m"][which]
        a = value(m, s1, o1, L.SCALES[names[0]]) if c["any"][which] else 0
        b = value(m, s2, o2, L.SCALES[names[1]]) if c["any"][which] else 0
        d = db(interp(c["grid"][which], a, b))
        per_kind.setdefault((c["sigma"], c["q"]), []).append(d - c["dflt"][which])
        per_kind.setdefault("all", []).append(d)
    total = float(np.mean(per_kind.pop("all")))
    for kind, gains in per_kind.items():
        if kind in TOLERANCE:
            total -= PENALTY * max(0.0, -float(np.mean(gains)) - TOLERANCE[kind])
    return total


def fit(cases, which, names, start):
    """Coordinate search over the four constants, from start, on a log scale for the slopes."""
    best = [list(start[names[0]]), list(start[names[1]])]
    cur = score(best, cases, which, names)
    steps = [[0.5, 8.0], [0.5, 8.0]]
    for _ in range(200):
        improved = False
        for k in range(2):
            for j in range(2):
                for sign in (1, -1):
                    trial = [list(best[0]), list(best[1])]
                    if j == 0:
                        trial[k][0] = best[k][0] * (1 + steps[k][0]) ** sign
                    else:
                        trial[k][1] = best[k][1] + sign * steps[k][1]
                    s = score(trial, cases, which, names)
                    if s > cur + 1e-9:
                        best, cur, improved = trial, s, True
        if not improved:
            steps = [[s[0] / 2, s[1] / 2] for s in steps]
            if steps[0][0] < 1e-3:
                break
    return best, cur


def summary(cases, consts):
    """Per case kind: mean dB of the fitted levels, the defaults and the best grid point."""
    print("case: luminance fitted / defaults / best; chroma fitted / defaults / best (dB); mean m")
    for sigma, q in CASES:
        cs = [c for c in cases if c["sigma"] == sigma and c["q"] == q]
        if not cs:
            continue
        parts = []
        for which, names in (("lum", ("LmNoise", "LmSmooth")), ("chroma", ("CrNoise", "CrSmooth"))):
            fitted = np.mean([db(interp(c["grid"][which], *[value(c["m"][which], *consts[n], L.SCALES[n])
                                                              if c["any"][which] else 0 for n in names]))
                              for c in cs])
            dflt = np.mean([db(interp(c["grid"][which], 30, 30)) for c in cs])
            best = np.mean([db(np.min(c["grid"][which])) for c in cs])
            parts.append(f"{fitted:.2f} / {dflt:.2f} / {best:.2f}")
        ms = f"{np.mean([c['m']['lum'] for c in cs]):.0f}, {np.mean([c['m']['chroma'] for c in cs]):.0f}"
        print(f"  sigma {sigma} q {q}: " + "; ".join(parts) + f"; m {ms}")


def measured(photos, grids, thresholds, path):
    """The cases with their measures under the edge thresholds (luminance, chroma), kept in path."""
    store = json.load(open(path)) if os.path.exists(path) else {}
    tk = f"{thresholds[0]},{thresholds[1]}"
    have = store.setdefault(tk, {})
    cases = []
    for name, clean in photos.items():
        for sigma, q in CASES:
            k = case_key(name, sigma, q)
            if k not in grids["cases"]:
                continue
            if k not in have:
                mL, mC, hl, hc = L.estimate(L.degrade(clean, sigma, q, "train:" + k), thresholds)
                have[k] = [mL, mC, bool(hl[1:].any()), bool(hc[1:].any())]
            mL, mC, al, ac = have[k]
            g = grids["cases"][k]
            cases.append(dict(key=k, sigma=sigma, q=q, m=dict(lum=mL, chroma=mC), any=dict(lum=al, chroma=ac),
                              grid=dict(lum=g["lum"], chroma=g["chroma"]),
                              dflt=dict(lum=db(interp(g["lum"], 30, 30)), chroma=db(interp(g["chroma"], 30, 30)))))
    json.dump(store, open(path + ".tmp", "w"))
    os.replace(path + ".tmp", path)
    return cases


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--workers", type=int, default=3)
    ap.add_argument("--out", default=os.path.join(L.build_dir(), "noise-levels"))
    ap.add_argument("--fit-only", action="store_true", help="fit on the cases of grid.json, computing none")
    ap.add_argument("--thresholds", nargs="+", default=["0.14,0.28"],
                    help="edge thresholds (luminance,chroma) of the measurement to try")
    ap.add_argument("--cases", action="store_true", help="print every case")
    ap.add_argument("--base", type=int, default=360,
                    help="downscaling factor: min(w, h) // base, at least 2 (default 360)")
    ap.add_argument("--kinds", default="", help="only these cases, e.g. 0,5,10,10/20 (sigma[/quality])")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    global CASES
    if a.kinds:
        CASES = [(int(k.split("/")[0]), int(k.split("/")[1]) if "/" in k else None) for k in a.kinds.split(",")]
    photos = training_photos(a.base)
    print(f"{len(photos)} training photographs, {len(CASES)} cases each")
    path = os.path.join(a.out, "grid.json")
    grids = json.load(open(path)) if a.fit_only else build_grids(photos, path, a.workers)
    for t in a.thresholds:
        thresholds = tuple(float(v) for v in t.split(","))
        cases = measured(photos, grids, thresholds, os.path.join(a.out, f"measures-{t}.json"))
        print(f"edge thresholds {thresholds}, {len(cases)} cases")
        result = {}
        for which, names in (("lum", ("LmNoise", "LmSmooth")), ("chroma", ("CrNoise", "CrSmooth"))):
            first = score([L.FIRST[names[0]], L.FIRST[names[1]]], cases, which, names)
            dflt = np.mean([db(interp(c["grid"][which], 30, 30)) for c in cases])
            oracle = np.mean([db(np.min(c["grid"][which])) for c in cases])
            params, got = None, -1e9
            for start in [L.FIRST] + [{names[0]: (sl, o1), names[1]: (sl, o2)} for sl in (3e-4, 3e-3)
                                      for o1, o2 in ((0, 0), (25, 10), (50, 30))]:
                p, sc = fit(cases, which, names, start)
                if sc > got:
                    params, got = p, sc
            result.update({names[0]: params[0], names[1]: params[1]})
            print(f"  {which}: best grid point {oracle:.3f} dB, defaults {dflt:.3f}, first formulas {first:.3f},"
                  f" fitted {got:.3f}: {names[0]} {params[0]}, {names[1]} {params[1]}")
        json.dump(dict(thresholds=thresholds, **result), open(os.path.join(a.out, f"fit-{t}.json"), "w"), indent=1)
        summary(cases, result)
        if a.cases:
            print_cases(cases, result)


def print_cases(cases, result):
    """Per case: the fitted levels against the best grid point."""
    for c in cases:
        line = [c["key"], f"mL {c['m']['lum']:.0f} mC {c['m']['chroma']:.0f}"]
        for which, names in (("lum", ("LmNoise", "LmSmooth")), ("chroma", ("CrNoise", "CrSmooth"))):
            g = np.array(c["grid"][which])
            i, j = np.unravel_index(np.argmin(g), g.shape)
            lv = [value(c["m"][which], *result[n], L.SCALES[n]) for n in names]
            line.append(f"{which} best ({GRID[i]},{GRID[j]}) {db(g[i, j]):.2f} fit ({lv[0]},{lv[1]})"
                        f" {db(interp(g, *lv)):.2f} dflt {db(interp(g, 30, 30)):.2f}")
        print(" | ".join(line))

if __name__ == "__main__":
    main()
