#!/usr/bin/python3
"""Measures the automatic noise levels ("kAMo" 1) against the recorded classic
settings and the best Gaussian blur on held-out photographs, through the host
stand-in without the dialog, and writes REPORT.md.

  /usr/bin/python3 tools/noise-levels/evaluate.py [--workers 3]

Needs the build (build/, or the folder CALMORA_BUILD names: calmora_host and the
bundle) and Debian's /usr/bin/python3 with python3-skimage, python3-scipy and
python3-pil. Exit status 1 when a target is missed.
"""
import argparse, datetime, os, sys, time

import numpy as np

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levels as L  # noqa: E402

SIGMAS = [5, 10, 15, 25, 35, 50]
CASES = [(0, None)] + [(s, None) for s in SIGMAS] + [(10, 20)]  # (sigma of 255, JPEG quality)


def case_name(sigma, quality):
    if not sigma and not quality:
        return "clean"
    return f"sigma {sigma}" + (f", JPEG {quality}" if quality else "")


def held_out():
    return {n: np.round(L.measures.photo(n)[:, :, ::-1] * 255.0).astype(np.uint8) for n in L.measures.HELD_OUT}


def measure(photos, workers, consts, thresholds):
    """Rows of (photo, case) with the PSNR of the input, of each run and of the best blur."""
    jobs, rows = [], []
    for name, clean in photos.items():
        for sigma, q in CASES:
            noisy = L.degrade(clean, sigma, q, f"{name}:{sigma}:{q}")
            est = L.estimate(noisy, L.FIRST_THRESHOLDS)
            now = L.estimate(noisy, thresholds)
            row = dict(photo=name, case=case_name(sigma, q), sigma=sigma, q=q, clean=clean, noisy=noisy,
                       m=now[:2], levels=dict(L.levels(*est, L.FIRST), BlurLerp=80),
                       auto=dict(L.levels(*now, consts), BlurLerp=L.guide(now[0], now[2], consts)), out={})
            rows.append(row)
            jobs.append((row, "defaults", {}))
            jobs.append((row, "auto", {"auto": 1}))
            # the former constants' levels, given explicitly: the same run as "kAMo" 1 was
            jobs.append((row, "former", dict(row["levels"])))
    t0 = time.time()
    outs = L.run_many([(r["noisy"], v) for r, _, v in jobs], workers)
    for (r, what, _), out in zip(jobs, outs):
        r["out"][what] = L.psnr(out, r["clean"])
    for r in rows:
        r["input"] = L.psnr(r["noisy"], r["clean"]) if r["sigma"] or r["q"] else float("inf")
        r["blur_sigma"], r["blur"] = L.best_blur(r["noisy"], r["clean"]) if r["sigma"] else (None, None)
        print(f"  {r['photo']} {r['case']}: input {r['input']:.2f}, defaults {r['out']['defaults']:.2f},"
              f" former auto {r['out']['former']:.2f}, auto {r['out']['auto']:.2f}"
              + (f", blur {r['blur']:.2f}" if r["blur"] else ""), flush=True)
    print(f"  {len(jobs)} runs [{time.time() - t0:.0f} s]")
    return rows


def targets(rows):
    """[(text, ok)] for the targets on the means per case (and per photo when clean)."""
    out = []

    def mean(case, key):
        v = [r["out"][key] if key in r["out"] else r[key] for r in rows if r["case"] == case]
        return float(np.mean(v))

    for s in SIGMAS:
        c = case_name(s, None)
        a, d, b = mean(c, "auto"), mean(c, "defaults"), mean(c, "blur")
        if s <= 25:
            out.append((f"sigma {s}: automatic {a:.2f} ≥ defaults {d:.2f} − 0.2", a >= d - 0.2))
        if s >= 10:
            out.append((f"sigma {s}: automatic {a:.2f} ≥ best blur {b:.2f} + 0.5", a >= b + 0.5))
        if s == 50:
            out.append((f"sigma 50: automatic {a:.2f} ≥ defaults {d:.2f} + 4", a >= d + 4))
    for r in rows:
        if r["case"] == "clean":
            a, d = r["out"]["auto"], r["out"]["defaults"]
            out.append((f"clean {r['photo']}: automatic {a:.2f} ≥ defaults {d:.2f} − 0.5", a >= d - 0.5))
    c = case_name(10, 20)
    a, d = mean(c, "auto"), mean(c, "defaults")
    out.append((f"sigma 10 then JPEG 20: automatic {a:.2f} ≥ defaults {d:.2f}", a >= d))
    return out


def report(rows, path, consts, thresholds):
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    summary = ["| Case | Input dB | Defaults dB | Automatic, former constants dB | Automatic dB | Best blur dB |",
               "| --- | ---: | ---: | ---: | ---: | ---: |"]
    for sigma, q in CASES:
        c = case_name(sigma, q)
        rs = [r for r in rows if r["case"] == c]
        m = {k: np.mean([r["out"][k] for r in rs]) for k in ("defaults", "former", "auto")}
        inp = "" if c == "clean" else f"{np.mean([r['input'] for r in rs]):.2f}"
        blur = f"{np.mean([r['blur'] for r in rs]):.2f}" if rs[0]["blur"] else ""
        summary.append(f"| {c} | {inp} | {m['defaults']:.2f} | {m['former']:.2f} | **{m['auto']:.2f}** | {blur} |")
    checks = targets(rows)
    detail = ["| Photo | Case | mL | mC | Former levels | Levels | Input dB | Defaults dB | Former dB |"
              " Automatic dB | Blur sigma | Best blur dB |",
              "| --- | --- | ---: | ---: | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |"]

    def four(lv):
        return f"{lv['LmNoise']}, {lv['LmSmooth']}, {lv['CrNoise']}, {lv['CrSmooth']}; {lv['BlurLerp']}"

    for r in rows:
        detail.append(f"| {r['photo']} | {r['case']} | {r['m'][0]:.0f} | {r['m'][1]:.0f} |"
                      f" {four(r['levels'])} | {four(r['auto'])} |"
                      f" {'' if r['case'] == 'clean' else format(r['input'], '.2f')} | {r['out']['defaults']:.2f} |"
                      f" {r['out']['former']:.2f} | {r['out']['auto']:.2f} | {r['blur_sigma'] or ''} |"
                      f" {'' if r['blur'] is None else format(r['blur'], '.2f')} |")
    const = ["| Level | Slope | Offset | Former slope | Former offset |", "| --- | ---: | ---: | ---: | ---: |"]
    const += [f"| {k} | {consts[k][0]:g} | {consts[k][1]:g} | {L.FIRST[k][0]:g} | {L.FIRST[k][1]:g} |" for k in L.SCALES]
    const.append(f"| BlurLerp (guide blend) | {consts['Guide'][0]:g} | {consts['Guide'][1]:g} | 0 | 80 |")
    held = ", ".join(L.measures.HELD_OUT)
    lines = [
        "# Automatic noise levels: evaluation report", "",
        f"Written by `tools/noise-levels/evaluate.py` on {now}.", "",
        "## Protocol", "",
        f"- Photographs: the colour photographs {held} of python3-skimage's data folder, as 8-bit RGB PNG; "
        "held out: the constants were fitted on other photographs (`fit_guide.py`).",
        "- Cases: each photograph clean; with Gaussian noise of sigma " + ", ".join(map(str, SIGMAS))
        + " (of 255) drawn per sample by numpy's `default_rng` seeded with the CRC-32 of "
        "`\"<photo>:<sigma>:<quality>\"`, clipped and quantised to 8 bits; and with sigma 10 followed by "
        "JPEG quality 20 (4:2:0, Pillow).",
        "- Runs: `calmora_host --no-dialog` with the real plug-in and program, replaying "
        "`host/samples/classic.descriptor` (the recorded defaults: \"kMNo\" 1, \"kAMo\" 0, levels 30, 30, 30, 30), "
        "the same with \"kAMo\" 1 (automatic), and the same with the four levels that the former constants "
        "give (computed by `levels.estimate`, which reproduces the program's measurement; giving them "
        "explicitly is the run that \"kAMo\" 1 made before, as the mix, median blend and edge refinement "
        "of the automatic mode equal the recorded ones). Three runs at a time, one worker thread each.",
        "- PSNR against the clean photograph over all pixels and channels, peak 255; means over the five photographs.",
        "- Best blur (an oracle): a Gaussian blur of the input per channel (scipy, reflected edges) with the "
        "sigma of 0.3, 0.4, … 3.0 pixels that scores best, chosen per photograph.", "",
        "## Constants", "",
        "value = nearest((m × slope + offset) × scale), scales 0.1 / 5 × 100, 0.1 / 10 × 100, 0.1 / 20 × 100 "
        "and 0.2 / 40 × 100, limited to 0-100 when a run takes them; m measured with the edge thresholds "
        f"{thresholds[0]:g} (luminance) and {thresholds[1]:g} (chroma), formerly {L.FIRST_THRESHOLDS[0]:g} and "
        f"{L.FIRST_THRESHOLDS[1]:g}.",
        "The guide blend of the denoise is BlurLerp = nearest(mL × slope + offset) of the luminance's m, "
        "limited to 0-100 (`fit_guide.py`); the automatic mode formerly kept 80.", ""] + const + [
        "", "## Summary", ""] + summary + [
        "", "## Targets", ""] + [f"- {'pass' if ok else '**FAIL**'}: {t}" for t, ok in checks] + [
        "", "## Per photograph", "",
        "mL and mC: the mean squared residuals of the measurement (luminance, chroma; units of 1/2550 squared); "
        "levels: LmNoise, LmSmooth, CrNoise, CrSmooth; BlurLerp as the run takes them, with the former constants "
        "and now.", ""
    ] + detail
    with open(path + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".tmp", path)
    print(f"wrote {path}")
    return all(ok for _, ok in checks)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--workers", type=int, default=3)
    ap.add_argument("--report", default=os.path.join(L.HERE, "REPORT.md"))
    a = ap.parse_args()
    consts, thresholds = L.program_constants()
    rows = measure(held_out(), a.workers, consts, thresholds)
    ok = report(rows, a.report, consts, thresholds)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
