#!/usr/bin/python3
"""Calibrates the automatic noise levels together with the guide blend (BlurLerp) on
training photographs.

  /usr/bin/python3 tools/noise-levels/fit_guide.py [--workers 3]

The denoise compares patches of the noisy image with patches of a guide. BlurLerp
81-100 makes the guide the image itself with (100 - BlurLerp) % of its 3 x 3 median,
which keeps fine detail; 41-80 a blend of the 3 x 3 and 5 x 5 medians, which heavy
noise needs. With the image as the guide the levels that fit differ from those with
the medians, so the four level formulas (value = nearest((m x slope + offset) x scale))
and the guide's (BlurLerp = nearest(mL x slope + offset)) are fitted together. fit.py
fitted the levels alone with the guide at 80; it stays for that.

Training photographs: those of fit.py (Debian's mate-backgrounds and ukui-wallpapers,
never the evaluation photographs), the first ten of the sorted list, downscaled by
min(w, h) // 360 (at least 2), centred 320 x 320 crops. Cases: clean, Gaussian noise
of sigma 5, 10, 15, 25, 50 (of 255, clipped, 8-bit), and sigma 10 then JPEG quality
20. For each case calmora_levels_probe runs the classic pipeline over a grid: the
spatial falloffs (LmNoise and CrNoise) at FALLOFFS, the smoothing levels at
SMOOTHING, the guide blend at BLENDS, the luminance and chroma pairs set alike (the
pipeline denoises each Lcc channel alone, so their errors are read from the same
runs). The runs are kept in build/noise-levels/guide-grid.json.

The fit: the RGB error of a setting is modelled as a eL + b eC of its luminance and
chroma errors (least squares over all runs), each read from the grid (bilinear in the
levels, linear in the blend on each side of 80, where the median radii change). Score:
the mean over the kinds of case of the RGB PSNR, less 5 dB per dB by which a kind
falls behind its target: the recorded settings less 0.1 dB up to sigma 25, the clean
case no more than 0.3 dB and no clean photograph more than 0.4 dB behind them, the
JPEG case 0.05 dB above them, 0.6 dB above the best Gaussian blur from sigma 10 on,
4.2 dB above the recorded settings at sigma 50. The guide line is anchored at 95 for
m = 0 and crosses 80.5 at the m of CROSSINGS; for each, coordinate search of the
eight level constants from a start read off the best grid points, with three jittered
restarts; the best score wins.
"""
import argparse, json, os, sys

import numpy as np

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fit as F  # noqa: E402
import levels as L  # noqa: E402

FALLOFFS = [0, 30, 90]
SMOOTHING = [0, 15, 30, 45, 60, 80, 100]
BLENDS = [60, 80, 84, 90, 100]
CASES = [(0, None), (5, None), (10, None), (15, None), (25, None), (50, None), (10, 20)]
CROSSINGS = [20000, 26000, 32000]
NAMES = ["LmNoise", "LmSmooth", "CrNoise", "CrSmooth"]
# Start: falloffs 30 and 30, smoothing rising with m as the best grid points do.
START = [0.0, 15.0, 2.2e-4, 2.9, 0.0, 60.0, 6.5e-3, 26.2]
STEPS = [2e-5, 5.0, 1e-4, 5.0, 2e-4, 20.0, 2e-3, 10.0]


def grid_lines():
    return [(a, b, g) for g in BLENDS for a in FALLOFFS for b in SMOOTHING]


def run_cases(photos, path, workers):
    store = json.load(open(path)) if os.path.exists(path) else {}
    if store.get("lines") != [list(l) for l in grid_lines()]:
        store = {"lines": [list(l) for l in grid_lines()], "cases": {}}
    work = os.path.dirname(path)
    text = "".join(f"{a} {b} {a} {b} 100 {g}\n" for a, b, g in grid_lines())
    jobs = [(n, s, q) for s, q in CASES for n in sorted(photos) if F.case_key(n, s, q) not in store["cases"]]

    def one(job):
        name, sigma, q = job
        key = F.case_key(name, sigma, q)
        clean = photos[name]
        noisy = L.degrade(clean, sigma, q, "train:" + key)
        rows = F.probe_rows(clean, noisy, work, key, text)
        mL, mC, _, _ = L.estimate(noisy, L.program_constants()[1])
        return key, dict(rows=rows, mL=mL, mC=mC, blur=L.best_blur(noisy, clean)[1] if sigma else None)

    return F.run_and_keep(store, jobs, one, path, workers)


def locate(grid, v):
    g = np.asarray(grid, float)
    v = min(max(v, g[0]), g[-1])
    i = int(np.clip(np.searchsorted(g, v) - 1, 0, len(g) - 2))
    return i, (v - g[i]) / (g[i + 1] - g[i])


def read(table, blend, a, b):
    """table[blend index][falloff index][smoothing index] at (blend, a, b)."""
    (i, u), (j, w) = locate(FALLOFFS, a), locate(SMOOTHING, b)

    def bilinear(t):
        return (1 - u) * (1 - w) * t[i, j] + u * (1 - w) * t[i + 1, j] + (1 - u) * w * t[i, j + 1] + u * w * t[i + 1, j + 1]

    side = [x for x in BLENDS if (x <= 80) == (blend <= 80)]
    h, z = locate(side, blend)
    return (1 - z) * bilinear(table[BLENDS.index(side[h])]) + z * bilinear(table[BLENDS.index(side[h + 1])])


class Cases:
    def __init__(self, store):
        lines = [tuple(l) for l in store["lines"]]
        self.cases = []
        for k, c in sorted(store["cases"].items()):
            _, s, q = k.split(":")
            t = np.zeros((3, len(BLENDS), len(FALLOFFS), len(SMOOTHING)))
            for (a, b, g), row in zip(lines, c["rows"]):
                t[:, BLENDS.index(g), FALLOFFS.index(a), SMOOTHING.index(b)] = row
            self.cases.append(dict(kind=(int(s), None if q == "None" else int(q)), t=t, mL=c["mL"], mC=c["mC"],
                                   blur=c["blur"]))
        x = np.concatenate([np.stack([c["t"][0].ravel(), c["t"][1].ravel()], 1) for c in self.cases])
        y = np.concatenate([c["t"][2].ravel() for c in self.cases])
        self.a, self.b = np.linalg.lstsq(x, y, rcond=None)[0]

    def settings(self, p, c):
        scales = list(L.SCALES.values())
        v = [min(max(L.nearest((m * p[2 * i] + p[2 * i + 1]) * scales[i]), 0), 100)
             for i, m in enumerate((c["mL"], c["mL"], c["mC"], c["mC"]))]
        return v + [min(max(L.nearest(c["mL"] * p[8] + p[9]), 0), 100)]

    def kinds(self, p):
        per = {}
        for c in self.cases:
            v = self.settings(p, c)
            rgb = self.a * read(c["t"][0], v[4], v[0], v[1]) + self.b * read(c["t"][1], v[4], v[2], v[3])
            rec = self.a * read(c["t"][0], 80, 30, 30) + self.b * read(c["t"][1], 80, 30, 30)
            per.setdefault(c["kind"], []).append((F.db(rgb), F.db(rec), c["blur"], v))
        return per

    def score(self, p):
        total, per = 0.0, self.kinds(p)
        for (sigma, q), rows in per.items():
            a, d = np.mean([r[0] for r in rows]), np.mean([r[1] for r in rows])
            pen = 0.0
            if q:
                pen += max(0.0, d + 0.05 - a)
            elif sigma == 0:
                pen += max(0.0, d - 0.3 - a) + sum(max(0.0, r[1] - 0.4 - r[0]) for r in rows)
            else:
                if sigma <= 25:
                    pen += max(0.0, d - 0.1 - a)
                if sigma >= 10:
                    pen += max(0.0, np.mean([r[2] for r in rows]) + 0.6 - a)
                if sigma == 50:
                    pen += max(0.0, d + 4.2 - a)
            total += a - 5.0 * pen
        return total / len(per)


def search(cases, crossing, seed):
    guide = [-(95.0 - 80.5) / crossing, 95.0]
    rng = np.random.default_rng(seed)
    best = None
    for trial in range(4):
        p = np.array(START + guide) + (0 if trial == 0 else rng.normal(0, 1, 10) * np.array(STEPS + [0, 0]))
        s, steps = cases.score(p), np.array(STEPS)
        for _ in range(80):
            improved = False
            for i in range(8):
                for sign in (1, -1):
                    q = p.copy()
                    q[i] += sign * steps[i]
                    sq = cases.score(q)
                    if sq > s + 1e-6:
                        p, s, improved = q, sq, True
            if not improved:
                steps /= 2
                if steps[1] < 0.05:
                    break
        if best is None or s > best[1]:
            best = (p, s)
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--workers", type=int, default=3)
    ap.add_argument("--out", default=os.path.join(L.build_dir(), "noise-levels"))
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    photos = F.training_photos(360)
    photos = {n: photos[n] for n in sorted(photos)[:10]}
    print(f"{len(photos)} training crops, {len(CASES)} cases each")
    cases = Cases(run_cases(photos, os.path.join(a.out, "guide-grid.json"), a.workers))
    print(f"RGB error = {cases.a:.3f} eL + {cases.b:.3f} eC")
    results = [(search(cases, x, x), x) for x in CROSSINGS]
    for (p, s), x in results:
        print(f"  guide crossing 80.5 at m {x}: score {s:.3f}")
    (p, s), x = max(results, key=lambda r: r[0][1])
    consts, _ = L.program_constants()
    print("fitted (slope, offset); the program's now:")
    for i, n in enumerate(NAMES + ["Guide"]):
        print(f"  {n}: {p[2 * i]:.3g}, {p[2 * i + 1]:.3g}; {consts[n][0]:g}, {consts[n][1]:g}")
    print("case: fitted / recorded settings / best blur (dB), settings of the first photograph")
    for kind, rows in sorted(cases.kinds(p).items(), key=lambda kv: (kv[0][1] or 0, kv[0][0])):
        blur = "" if rows[0][2] is None else f"{np.mean([r[2] for r in rows]):.2f}"
        print(f"  sigma {kind[0]} q {kind[1]}: {np.mean([r[0] for r in rows]):.2f} /"
              f" {np.mean([r[1] for r in rows]):.2f} / {blur}; {rows[0][3]}")


if __name__ == "__main__":
    main()
