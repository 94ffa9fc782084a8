#!/usr/bin/python3
"""Evaluates the three denoising networks on held-out photographs and writes
REPORT.md; optionally checks the ONNX files and writes the reference tensors
that the C++ engine test compares against.

Final run, from the repository root, once the models are trained and exported
(then commit REPORT.md and onnx/*.reference.bin with the ONNX files):

  /usr/bin/python3 tools/denoise-models/evaluate.py --check-onnx --export-references --extra-photos

Other uses:
  evaluate.py --checkpoint-dir /tmp/ck --report /tmp/REPORT.md   # try interim checkpoints
  evaluate.py --check-onnx --skip-eval                             # only check onnx/*.onnx

Each model's weights come from checkpoints/<name>.pt (its training step is
reported) or, when that is gone, from the initialisers of onnx/<name>.onnx.
Models with neither are skipped. Exit status 1 when a model misses a target,
cannot be loaded, or an ONNX check fails.

Run with Debian's /usr/bin/python3 (python3-torch, python3-onnx, python3-pil,
python3-skimage, python3-scipy).
"""
import argparse, datetime, hashlib, os, sys, time, zlib

import numpy as np
import torch

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, HERE)
from measures import BLUR_SIGMAS, HELD_OUT, best_blur, jpeg, photo, psnr, quantise  # noqa: E402,F401
# one definition of the network
from train import build_net, round_half, stores_half  # noqa: E402

# Per model: Gaussian sigma (of 255), JPEG quality or None, target gain in dB.
CASES = {
    "LowNoise_v2": dict(sigma=10, jpeg=None, gain=5.0),
    "HardNoise_v2": dict(sigma=40, jpeg=None, gain=9.0),
    "JpegNoise_v2": dict(sigma=10, jpeg=20, gain=1.5),
}
BLUR_MARGIN = 1.0  # dB the model must stay above the best Gaussian blur
# Goals across each model's range, on the means over the held-out photographs: the margin over the best blur
# at a noise level (sigma of 255), or the gain over the input for a compressed case (sigma 0: no added noise).
GOALS = {
    "LowNoise_v2": [dict(sigma=s, margin=m) for s, m in ((1, 0.0), (2, 0.0), (5, 2.0), (10, 2.0), (15, 0.0),
                                                         (20, 0.0))],
    "HardNoise_v2": [dict(sigma=15, margin=1.5), dict(sigma=25, margin=3.0), dict(sigma=50, margin=3.5)],
    "JpegNoise_v2": [dict(sigma=10, jpeg=20, gain=3.0), dict(sigma=0, jpeg=40, gain=1.5)],
}
EXTRA_PHOTOS = ("motorcycle_right", "hubble_deep_field", "retina", "ihc")  # other colour photos, no targets
REF_PHOTO, REF_Y, REF_X, REF_SIZE = "astronaut", 192, 224, 64  # reference crop (face and suit)


# ---- data ------------------------------------------------------------------------


def seed(model, name):
    return zlib.crc32(f"{model}:{name}".encode())  # fixed per model case and photo


def case_of(model, sigma=None, quality=None):
    """(sigma, quality) of the model's case, each replaced when given (0: no noise, no JPEG)."""
    case = CASES[model]
    return (case["sigma"] if sigma is None else sigma), (case["jpeg"] if quality is None else quality)


def degrade(model, name, clean, sigma=None, quality=None):
    """The model's case; sigma (of 255, 0 for no noise) and the JPEG quality (0 for none) in place of the
    case's when given."""
    sigma, quality = case_of(model, sigma, quality)
    rng = np.random.default_rng(seed(model, name))
    noisy = quantise(clean + sigma / 255.0 * rng.standard_normal(clean.shape)) if sigma else quantise(clean)
    return jpeg(noisy, quality) if quality else noisy


def denoise(net, img):
    """Whole image in one inference; odd sizes padded by reflection to even, then cropped."""
    h, w = img.shape[:2]
    x = np.pad(img, ((0, h % 2), (0, w % 2), (0, 0)), mode="reflect")
    with torch.no_grad():
        y = net(torch.from_numpy(np.ascontiguousarray(x, np.float32))[None]).numpy()[0]
    return y[:h, :w]


# ---- models -------------------------------------------------------------------------
def onnx_weights(path):
    """The network's weights as named by Denoiser or MultiScaleDenoiser, read from the ONNX file's
    convolutions in graph order. Names are not relied on: the exporter keeps one copy of equal
    initialisers and feeds the others through Identity nodes."""
    import onnx
    from onnx import numpy_helper
    g = onnx.load(path).graph
    init = {t.name: numpy_helper.to_array(t) for t in g.initializer}
    for n in g.node:  # weights fed through Identity, or stored as float16 and cast
        if n.op_type in ("Identity", "Cast") and n.input[0] in init:
            init[n.output[0]] = init[n.input[0]].astype(np.float32)
    convs = [n for n in g.node if n.op_type == "Conv"]
    kernels = [next((list(a.ints) for a in n.attribute if a.name == "kernel_shape"), None) for n in convs]
    if [2, 2] in kernels:
        # MultiScaleDenoiser: enc1; enc2 from the first 2 x 2 convolution; mid from the second, up to its
        # 1 x 1; dec2 up to the next 1 x 1; dec1; the 1 x 1 skip last
        try:
            i1 = kernels.index([2, 2]); i2 = kernels.index([2, 2], i1 + 1)
            i3 = kernels.index([1, 1], i2) + 1; i4 = kernels.index([1, 1], i3) + 1
        except ValueError:
            raise ValueError(f"{path}: not the layout of a multi-scale network") from None
        parts = (("enc1", convs[:i1]), ("enc2", convs[i1:i2]), ("mid", convs[i2:i3]), ("dec2", convs[i3:i4]),
                 ("dec1", convs[i4:-1]))
        pairs = [(n, f"{p}.{2 * j}.weight") for p, ns in parts for j, n in enumerate(ns)] + [(convs[-1], "skip.weight")]
    else:
        # the body's convolutions (body.0, body.2, ...; any depth), then the 1 x 1 skip; a quarter-resolution
        # branch's five convolutions (branch.0, ..., branch.8) start at the one with stride 2
        strided = [i for i, n in enumerate(convs)
                   if any(a.name == "strides" and list(a.ints) == [2, 2] for a in n.attribute)]
        s = strided[0] if strided else len(convs)
        branch, body = convs[s:s + 5], convs[:s] + convs[s + 5:]
        names = [f"body.{2 * i}.weight" for i in range(len(body) - 1)] + ["skip.weight"]
        names += [f"branch.{2 * i}.weight" for i in range(len(branch))]
        pairs = list(zip(body + branch, names))
    out = {}
    for n, name in pairs:
        if len(n.input) != 3 or not all(i in init for i in n.input[1:]):
            raise ValueError(f"{path}: convolution {n.name or '?'} is not one of the network's")
        out[name], out[name[:-len("weight")] + "bias"] = init[n.input[1]], init[n.input[2]]
    return out


def weight_difference(net, path):
    """Largest absolute difference between the network's and the ONNX file's weights, or a message."""
    mine = {k: v.numpy() for k, v in net.state_dict().items()}
    theirs = onnx_weights(path)
    if set(mine) != set(theirs):
        return f"layers differ ({len(mine) // 2} convolutions here, {len(theirs) // 2} in the ONNX file)"
    if any(mine[k].shape != theirs[k].shape for k in mine):
        return "shapes differ"
    return max(float(np.max(np.abs(mine[k] - theirs[k]))) for k in mine)


def load(name, ckpt_dir, onnx_dir):
    """(net, step, source) or None when there is no checkpoint or ONNX file; raises on broken files."""
    ckpt = os.path.join(ckpt_dir, name + ".pt")
    onnx_path = os.path.join(onnx_dir, name + ".onnx")
    if os.path.exists(ckpt):
        st = torch.load(ckpt, map_location="cpu")
        weights, step, source = st["net"], st["step"], ckpt
        if stores_half(name, weights):  # as its ONNX file holds them
            weights = round_half(weights)
        if "mean_of" in st:  # kept states averaged
            step = "mean of the states at steps " + ", ".join(map(str, st["mean_of"]))
        if "base" in st:  # a fine-tune: its own steps after those of the weights it started from
            step = f"{step}, started from {st['base']}"
    elif os.path.exists(onnx_path):
        weights = {k: torch.from_numpy(v.copy()) for k, v in onnx_weights(onnx_path).items()}
        step, source = None, onnx_path
    else:
        return None
    net = build_net(weights)
    net.eval()
    return net, step, source


# ---- evaluation ----------------------------------------------------------------------------
def evaluate(net, model, names, images, sigma=None, quality=None):
    rows = []
    for n in names:
        t0 = time.time()
        clean = images[n]
        noisy = degrade(model, n, clean, sigma, quality)
        out = denoise(net, noisy)
        p_noisy, p_model = psnr(noisy, clean), psnr(out, clean)
        s, p_blur = best_blur(noisy, clean)
        rows.append(dict(photo=n, size=f"{clean.shape[1]} x {clean.shape[0]}", noisy=p_noisy,
                         model=p_model, gain=p_model - p_noisy, sigma=s, blur=p_blur,
                         margin=p_model - p_blur))
        print(f"  {model} {n}: noisy {p_noisy:.2f} dB, model {p_model:.2f} dB (gain {p_model - p_noisy:+.2f}),"
              f" best blur {p_blur:.2f} dB at {s} (margin {p_model - p_blur:+.2f}) [{time.time() - t0:.1f} s]",
              flush=True)
    mean = {k: float(np.mean([r[k] for r in rows])) for k in ("noisy", "model", "gain", "blur", "margin")}
    return rows, mean


def case_text(model, sigma=None, quality=None):
    sigma, quality = case_of(model, sigma, quality)
    text = f"Gaussian sigma {sigma}/255" if sigma else "no added noise"
    if quality:
        text = f"JPEG quality {quality} (4:2:0)" + (f" after {text}" if sigma else ", no added noise")
    return text


def goals(net, model, images):
    """The model's GOALS: (table rows, any missed)."""
    rows, missed = [], False
    for g in GOALS.get(model, []):
        t0 = time.time()
        _, mean = evaluate(net, model, HELD_OUT, images, g["sigma"], g.get("jpeg", 0))
        what = "margin" if "margin" in g else "gain"
        ok = mean[what] >= g[what]
        missed |= not ok
        over = "the best blur" if what == "margin" else "the input"
        case = case_text(model, g["sigma"], g.get("jpeg", 0))
        rows.append(f"| {model} | {case} | {what} over {over} |"
                    f" {mean[what]:+.2f} | ≥ {g[what]:+.1f} | {'pass' if ok else '**FAIL**'} |")
        print(f"{model} goal at {case}: {what} {mean[what]:+.2f} dB"
              f" (goal {g[what]:+.1f}); {'pass' if ok else 'FAIL'} [{time.time() - t0:.0f} s]", flush=True)
    return rows, missed


def table(rows, mean):
    out = ["| Photo | Size | Noisy dB | Model dB | Gain dB | Blur sigma | Best blur dB | Margin dB |",
           "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |"]
    for r in rows:
        out.append(f"| {r['photo']} | {r['size']} | {r['noisy']:.2f} | {r['model']:.2f} | {r['gain']:+.2f} |"
                   f" {r['sigma']} | {r['blur']:.2f} | {r['margin']:+.2f} |")
    out.append(f"| **mean** | | {mean['noisy']:.2f} | {mean['model']:.2f} | **{mean['gain']:+.2f}** | |"
               f" {mean['blur']:.2f} | **{mean['margin']:+.2f}** |")
    return out


# ---- ONNX files and references ----------------------------------------------------------------
def check_onnx(path):
    """(problems, facts) for one exported file: the checker, the tensor contract, dynamic height/width."""
    import onnx
    problems = []
    m = onnx.load(path)
    try:
        onnx.checker.check_model(m)
    except Exception as e:  # the checker's own error types vary between versions
        problems.append(f"checker: {e}")
    g = m.graph
    inputs = [i for i in g.input if i.name not in {t.name for t in g.initializer}]
    if len(inputs) != 1 or not g.output:
        problems.append(f"{len(inputs)} inputs and {len(g.output)} outputs (want 1 input, at least 1 output)")
    for what, v in (("input", inputs[0] if inputs else None), ("output", g.output[0] if g.output else None)):
        if v is None:
            continue
        t = v.type.tensor_type
        dims = [d.dim_param or d.dim_value for d in t.shape.dim]
        if t.elem_type != onnx.TensorProto.FLOAT:
            problems.append(f"{what} is not float32")
        if len(dims) != 4 or dims[3] != 3 or (what == "input" and dims[0] != 1):
            problems.append(f"{what} shape {dims} is not [1, H, W, 3]")
        elif not (isinstance(dims[1], str) and isinstance(dims[2], str)):
            problems.append(f"{what} height/width are fixed ({dims[1]} x {dims[2]}), not dynamic")
    opset = max((o.version for o in m.opset_import if o.domain in ("", "ai.onnx")), default=0)
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    return problems, dict(size=size, opset=opset, ir=m.ir_version, sha=digest)


def write_reference(path, inp, out):
    """int32 H, int32 W, then H*W*3 float32 input and H*W*3 float32 output (NHWC, B, G, R), little-endian."""
    h, w = inp.shape[:2]
    assert inp.shape == out.shape == (h, w, 3)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(np.array([h, w], "<i4").tobytes())
        f.write(np.ascontiguousarray(inp, "<f4").tobytes())
        f.write(np.ascontiguousarray(out, "<f4").tobytes())
    os.replace(tmp, path)


def reference(net, model):
    clean = photo(REF_PHOTO)
    crop = degrade(model, REF_PHOTO, clean)[REF_Y:REF_Y + REF_SIZE, REF_X:REF_X + REF_SIZE]
    return crop, denoise(net, crop)


# ---- main ------------------------------------------------------------------------------------
def rel(path):
    p = os.path.relpath(path, os.path.dirname(os.path.dirname(HERE)))
    return path if p.startswith("..") else p


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--checkpoint-dir", default=os.path.join(HERE, "checkpoints"))
    ap.add_argument("--onnx-dir", default=os.path.join(HERE, "onnx"))
    ap.add_argument("--report", default=os.path.join(HERE, "REPORT.md"))
    ap.add_argument("--models", nargs="+", choices=sorted(CASES), default=list(CASES))
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--extra-photos", action="store_true",
                    help="also run each model at its case on other colour photos of skimage (no targets)")
    ap.add_argument("--export-references", action="store_true",
                    help="write <onnx-dir>/<name>.reference.bin (64 x 64 input and torch output)")
    ap.add_argument("--check-onnx", action="store_true", help="check <onnx-dir>/<name>.onnx")
    ap.add_argument("--skip-eval", action="store_true", help="no evaluation and no report")
    ap.add_argument("--skip-goals", action="store_true", help="leave the goals across each model's range out")
    ap.add_argument("--sigmas", type=int, nargs="+",
                    help="evaluate each model at these noise levels (of 255) in place of its case's; "
                         "targets apply only at the case's own level")
    a = ap.parse_args()
    torch.set_num_threads(a.threads)
    failed = False

    nets, lines_models = {}, []
    for model in a.models:
        try:
            got = load(model, a.checkpoint_dir, a.onnx_dir)
        except Exception as e:
            print(f"{model}: cannot load its weights: {e}", file=sys.stderr)
            lines_models.append(f"| {model} | cannot be loaded: {e} |")
            failed = True
            continue
        if got is None:
            print(f"{model}: skipped, no checkpoint in {a.checkpoint_dir} and no ONNX file in {a.onnx_dir}")
            lines_models.append(f"| {model} | skipped: no checkpoint and no ONNX file |")
            continue
        nets[model] = got
        step = f"step {got[1]}" if got[1] is not None else "training step unknown"
        print(f"{model}: weights from {got[2]} ({step})")
        lines_models.append(f"| {model} | `{rel(got[2])}`, {step} |")

    onnx_lines = []
    if a.check_onnx:
        onnx_lines = ["| Model | File | Size | Opset / IR | SHA-256 (16) | Weights vs evaluated | Result |",
                      "| --- | --- | ---: | --- | --- | --- | --- |"]
        for model in a.models:
            path = os.path.join(a.onnx_dir, model + ".onnx")
            if not os.path.exists(path):
                print(f"{model}: FAIL: no ONNX file {path}")
                onnx_lines.append(f"| {model} | missing | | | | | **FAIL** |")
                failed = True
                continue
            try:
                problems, f = check_onnx(path)
                diff = weight_difference(nets[model][0], path) if model in nets else "not loaded"
            except Exception as e:
                problems, f, diff = [f"cannot read: {e}"], dict(size=0, opset="?", ir="?", sha="?"), "?"
            if isinstance(diff, float):
                if diff != 0.0:
                    problems.append(f"weights differ from {nets[model][2]} by up to {diff:.3g}")
                diff = "identical" if diff == 0.0 else f"max difference {diff:.3g}"
            failed |= bool(problems)
            result = "ok" if not problems else "**FAIL**: " + "; ".join(problems)
            if f["size"] and not 512 * 1024 <= f["size"] <= 1024 * 1024:
                result += " (size outside 0.5-1 MiB)"
            print(f"{model}: {path}: {result.replace('**', '')}")
            onnx_lines.append(f"| {model} | `{rel(path)}` | {f['size'] / 1024:.0f} KiB | {f['opset']} / {f['ir']} |"
                              f" `{f['sha']}` | {diff} | {result} |")

    if a.export_references:
        os.makedirs(a.onnx_dir, exist_ok=True)
        for model, (net, _, source) in nets.items():
            onnx_path = os.path.join(a.onnx_dir, model + ".onnx")
            if os.path.exists(onnx_path):
                diff = weight_difference(net, onnx_path)
                if diff != 0.0:
                    print(f"{model}: NOT writing the reference: {onnx_path} does not hold the weights of "
                          f"{source} ({diff}); export it again first", file=sys.stderr)
                    failed = True
                    continue
            else:
                print(f"{model}: warning: no {onnx_path} yet; the reference is for {source}")
            inp, out = reference(net, model)
            path = os.path.join(a.onnx_dir, model + ".reference.bin")
            write_reference(path, inp, out)
            print(f"{model}: wrote {path} ({REF_PHOTO} crop at y {REF_Y}, x {REF_X}, {REF_SIZE} x {REF_SIZE}, "
                  f"{case_text(model)})")

    if not a.skip_eval:
        images = {n: photo(n) for n in HELD_OUT + (EXTRA_PHOTOS if a.extra_photos else ())}
        failed |= report(a, nets, lines_models, onnx_lines, images)
    sys.exit(1 if failed else 0)


def report(a, nets, lines_models, onnx_lines, images):
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    summary = ["| Model | Case | Noisy dB | Model dB | Gain dB (target) | Best blur dB | Margin dB (target) | Result |",
               "| --- | --- | ---: | ---: | ---: | ---: | ---: | --- |"]
    sections, extra, failed = [], [], False
    for model, (net, step, source) in nets.items():
        for sigma in a.sigmas or [None]:
            t0 = time.time()
            rows, mean = evaluate(net, model, HELD_OUT, images, sigma)
            target = CASES[model]["gain"]
            judged = sigma in (None, CASES[model]["sigma"])  # the targets are those of the case's level
            ok = mean["gain"] >= target and mean["margin"] >= BLUR_MARGIN
            failed |= judged and not ok
            if judged:
                scores = (f"{mean['gain']:+.2f} (≥ {target}) | {mean['blur']:.2f} | {mean['margin']:+.2f}"
                          f" (≥ {BLUR_MARGIN}) | {'pass' if ok else '**FAIL**'}")
            else:
                scores = f"{mean['gain']:+.2f} | {mean['blur']:.2f} | {mean['margin']:+.2f} | no target"
            summary.append(f"| {model} | {case_text(model, sigma)} | {mean['noisy']:.2f} | {mean['model']:.2f} |"
                           f" {scores} |")
            sections += [f"### {model}" + (f" at sigma {sigma}/255" if sigma else ""), "",
                         f"{case_text(model, sigma)}; weights `{rel(source)}`"
                         + (f" at step {step}" if step is not None else "") + ".", ""] + table(rows, mean) + [""]
            if a.extra_photos:
                xrows, xmean = evaluate(net, model, EXTRA_PHOTOS, images, sigma)
                extra += [f"### {model} ({case_text(model, sigma)})", ""] + table(xrows, xmean) + [""]
            print(f"{model}: mean gain {mean['gain']:+.2f} dB, margin {mean['margin']:+.2f} dB"
                  + (f"; {'pass' if ok else 'FAIL'}" if judged else "") + f" [{time.time() - t0:.0f} s]")

    goal_rows = []
    if not a.skip_goals:
        for model, (net, _, _) in nets.items():
            rows, missed = goals(net, model, images)
            goal_rows += rows
            failed |= missed

    held = ", ".join(HELD_OUT)
    lines = [
        "# Denoising models: evaluation report", "",
        f"Written by `tools/denoise-models/evaluate.py` on {now} (torch {torch.__version__}, "
        f"{a.threads} threads).", "",
        "## Protocol", "",
        f"- Photographs: the colour photographs {held} of python3-skimage's data folder, held out: "
        "never used in training. Each is read as 8-bit RGB and used as BGR floats in [0, 1], the "
        "program's channel order.",
        "- Noisy input: the clean photo plus Gaussian noise of the stated sigma, drawn independently per "
        "sample and channel by numpy's `default_rng` seeded with the CRC-32 of `\"<model>:<photo>\"`, "
        "clipped to [0, 1] and quantised to 8 bits (round(255 x) / 255). JpegNoise: that input at sigma "
        "10/255, then JPEG quality 20 with 4:2:0 chroma subsampling (Pillow), decoded.",
        "- Model: the whole image in one inference (NHWC), the bottom row or right column padded by "
        "reflection when the height or width is odd and cropped off again; the output is the network's, "
        "clamped to [0, 1] by it, not quantised.",
        "- PSNR over all pixels and the 3 channels, peak 1, in double precision; gain = model − noisy.",
        "- Best blur (an oracle): a Gaussian blur of the noisy input per channel (scipy, reflected edges) "
        f"with the sigma from {BLUR_SIGMAS[0]}, {BLUR_SIGMAS[1]}, … {BLUR_SIGMAS[-1]} pixels that scores "
        "best against the clean photo, chosen per photo; margin = model − best blur.",
        "- Targets, on the means over the five photographs: gain at least 5 dB (LowNoise_v2, sigma 10/255), "
        "9 dB (HardNoise_v2, sigma 40/255) and 1.5 dB (JpegNoise_v2, JPEG quality 20 after sigma 10/255); "
        f"margin at least {BLUR_MARGIN} dB for each model.", "",
        "## Models", "", "| Model | Weights |", "| --- | --- |"] + lines_models + [
        "", "## Summary", ""] + summary + [""]
    if goal_rows:
        lines += ["## Goals across each model's range", "",
                  "Means over the five photographs, the same protocol at other noise levels and JPEG qualities "
                  "(the noise of the same seeds; no added noise where the case says so, the photograph then only "
                  "compressed): margin over the best blur for the noise models, gain over the input for the "
                  "compressed-images model.", "",
                  "| Model | Case | Measure | Mean dB | Goal dB | Result |",
                  "| --- | --- | --- | ---: | ---: | --- |"] + goal_rows + [""]
    lines += ["## Per photograph", ""] + sections
    if extra:
        lines += ["## Other photographs (no targets)", "",
                  "Each model at its own case on the other colour photographs of skimage's data folder "
                  "(also never used in training).", ""] + extra
    if onnx_lines:
        lines += ["## ONNX files", "",
                  "Checked with `onnx.checker`; one float32 input [1, H, W, 3] and a first output of that "
                  "shape, height and width dynamic; weights compared with the evaluated ones.", ""] + onnx_lines + [""]
    os.makedirs(os.path.dirname(os.path.abspath(a.report)), exist_ok=True)
    with open(a.report + ".tmp", "w") as f:
        f.write("\n".join(lines).rstrip() + "\n")
    os.replace(a.report + ".tmp", a.report)
    print(f"wrote {a.report}")
    return failed


if __name__ == "__main__":
    main()
