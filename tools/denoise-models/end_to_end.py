#!/usr/bin/python3
"""The AI models end to end: each held-out photograph with the evaluation's seeded noise (evaluate.py's
`degrade`), through the host stand-in without the dialog in the AI mode with the model, the program's 8-bit
output against the clean photograph, beside the best Gaussian blur of the same noisy input (the
evaluation's oracle), also rounded to 8 bits as the program's output is. What evaluate.py measures on the
network alone, here with the program's tiles, their borders and its 8-bit output. From the repository root, after a build in build/ (or CALMORA_BUILD):

  /usr/bin/python3 -B tools/denoise-models/end_to_end.py --model HardNoise_v2 --sigmas 15 25 50

Prints a line per photograph and the means; no targets, no report."""
import argparse, os, sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "noise-levels"))
import levels  # noqa: E402  (runs of the host stand-in)
from measures import HELD_OUT, best_blur, blur, photo, psnr, quantise  # noqa: E402
from evaluate import CASES, case_text, degrade  # noqa: E402

MODES = {"LowNoise_v2": 0, "HardNoise_v2": 1, "JpegNoise_v2": 2}  # "kMAI"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--model", required=True, choices=sorted(CASES))
    ap.add_argument("--sigmas", type=int, nargs="+", help="noise levels (of 255; 0: none); default the case's")
    ap.add_argument("--jpeg", type=int, help="JPEG quality in place of the case's (0: none)")
    ap.add_argument("--threads", type=int, default=8, help="the program's worker pool")
    a = ap.parse_args()
    for sigma in a.sigmas or [None]:
        rows = []
        for name in HELD_OUT:
            clean = photo(name)
            noisy = degrade(a.model, name, clean, sigma, a.jpeg)
            rgb = np.round(noisy[:, :, ::-1] * 255.0).astype(np.uint8)
            out = levels.run_host(rgb, {"mode": 0, "model": MODES[a.model]}, a.threads)
            got = np.ascontiguousarray(out[:, :, ::-1], np.float32) / 255.0
            s, p_blur = best_blur(noisy, clean)
            p_blur8 = psnr(quantise(blur(noisy, s)), clean)
            p_noisy, p_out = psnr(noisy, clean), psnr(got, clean)
            rows.append((p_noisy, p_out, p_blur, p_blur8))
            print(f"  {name}: noisy {p_noisy:.2f} dB, program {p_out:.2f} dB (gain {p_out - p_noisy:+.2f}), "
                  f"best blur {p_blur:.2f} dB at {s} (margin {p_out - p_blur:+.2f}; in 8 bits {p_blur8:.2f}, "
                  f"margin {p_out - p_blur8:+.2f})", flush=True)
        n, o, b, b8 = (float(np.mean(c)) for c in zip(*rows))
        print(f"{a.model}, {case_text(a.model, sigma, a.jpeg)}: mean gain {o - n:+.2f} dB, "
              f"margin over the best blur {o - b:+.2f} dB (over the blur in 8 bits {o - b8:+.2f})", flush=True)


if __name__ == "__main__":
    main()
