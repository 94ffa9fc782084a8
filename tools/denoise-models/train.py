#!/usr/bin/python3
"""Trains one of the three denoising networks (LowNoise_v2, HardNoise_v2,
JpegNoise_v2) on procedural images and, when given, photographs from Debian
packages; resumes from the last checkpoint; exports plain ONNX.

  nice -n 19 /usr/bin/python3 train.py --model LowNoise_v2 --steps 20000 --threads 8
  /usr/bin/python3 train.py --model LowNoise_v2 --export onnx/LowNoise_v2.onnx

Images are BGR floats in [0, 1]; the network takes and gives NHWC [1, H, W, 3].
"""
import argparse, glob, io, os, random, time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

from measures import HELD_OUT, PHOTO_GLOBS, blur  # noqa: F401 (HELD_OUT: never used here)

# More photographs, of lomiri-wallpapers-16.04, lomiri-wallpapers-20.04 and plasma-workspace-wallpapers
# (the photographs among them, not the drawings), used by the models whose DATA names them.
MORE_PHOTO_GLOBS = ["/usr/share/backgrounds/" + n + ".jpg" for n in (
    "Bridge_by_Sander_Klootwijk", "Dragonfly_by_Bolly", "Kleiber_by_Lukas_Baubkus", "Picture_0B_by_freespace",
    "Picture_1A_by_freespace", "Wine_by_Jakkub_Mede", "aitzgorri_by_Aitzol_Berasategi",
    "analogpattern_by_Peter_Nerlich", "free_by_Peter_Nerlich", "friends_by_Aitzol_Berasategi",
    "greentock_by_Peter_Nerlich", "life_by_Aitzol_Berasategi", "picosdeeuropa_by_Aitzol_Berasategi",
    "seeding_by_Clements_Engelhardt", "sunset_by_Aitzol_Berasategi")] + [
    "/usr/share/wallpapers/" + n + "/contents/images/2560x1600.jpg" for n in (
        "BytheWater", "ColdRipple", "ColorfulCups", "DarkestHour", "EveningGlow", "FallenLeaf", "Grey", "Kite",
        "OneStandsOut", "Path", "summer_1am")]
# Smaller photographs: the 273 landscapes of endless-sky-data (720 x 360), the puzzle photographs of
# palapeli-data and matplotlib's sample portrait (python-matplotlib-data).
SMALL_PHOTO_GLOBS = ["/usr/share/games/endless-sky/images/land/*.jpg", "/usr/share/palapeli/collection/*.jpg",
                     "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg"]


def half_planes(x):
    """NHWC input -> (the input as NCHW, its half-resolution planes less 0.5, their local high-pass:
    the planes minus their 3 x 3 mean, an AveragePool without the padding in the count, times 4)."""
    x = x.permute(0, 3, 1, 2)
    u = F.pixel_unshuffle(x, 2) - 0.5
    return x, u, (u - F.avg_pool2d(u, 3, 1, 1, count_include_pad=False)) * 4.0


class Denoiser(nn.Module):
    """PixelUnshuffle(2) -> 3x3 convs -> PixelShuffle(2); a residual subtracted
    from the input. The first convolution sees the half-resolution planes and
    their local high-pass (the planes minus their 3 x 3 mean), where the noise
    stands out, and a 1 x 1 convolution of that high-pass is added to the
    residual, starting as a mild blur: a small network then learns in an hour
    what it otherwise learns in days. No pooling over the tile or
    normalisation: translation-equivariant in steps of 2 and local (receptive
    radius about 2 * (depth + 3) pixels); with the quarter-resolution branch,
    in steps of 4 and about 14 pixels more."""

    def __init__(self, width=48, depth=6, branch=0):
        super().__init__()
        layers = [nn.Conv2d(24, width, 3, padding=1), nn.ReLU(inplace=True)]
        for _ in range(depth):
            layers += [nn.Conv2d(width, width, 3, padding=1), nn.ReLU(inplace=True)]
        layers += [nn.Conv2d(width, 12, 3, padding=1)]
        self.body = nn.Sequential(*layers)
        self.skip = nn.Conv2d(12, 12, 1)
        with torch.no_grad():
            for m in self.body:
                if isinstance(m, nn.Conv2d):
                    nn.init.kaiming_normal_(m.weight, nonlinearity="relu"); nn.init.zeros_(m.bias)
            nn.init.normal_(self.body[-1].weight, std=1e-3)
            self.skip.weight.copy_(0.125 * torch.eye(12).reshape(12, 12, 1, 1)); self.skip.bias.zero_()
        # Optional quarter-resolution branch (branch > 0 channels): from the features after the middle
        # convolution depth // 2, a strided convolution, three more, and a 1 x 1 convolution whose output
        # is shuffled back to half resolution and added to those features. It widens the receptive
        # radius by about 14 pixels for a twentieth more work; it starts at zero, so a network without
        # it can be taken over unchanged.
        self.tap = 2 * (depth // 2) + 2
        if branch:
            layers = [nn.Conv2d(width, branch, 3, stride=2, padding=1), nn.ReLU(inplace=True)]
            for _ in range(3):
                layers += [nn.Conv2d(branch, branch, 3, padding=1), nn.ReLU(inplace=True)]
            layers += [nn.Conv2d(branch, 4 * width, 1)]
            self.branch = nn.Sequential(*layers)
            with torch.no_grad():
                for m in self.branch:
                    if isinstance(m, nn.Conv2d):
                        nn.init.kaiming_normal_(m.weight, nonlinearity="relu"); nn.init.zeros_(m.bias)
                nn.init.zeros_(self.branch[-1].weight)
        else:
            self.branch = None

    def forward(self, x):  # NHWC, H and W even
        x, u, h = half_planes(x)
        f = self.body[:self.tap](torch.cat([u, h], 1))
        if self.branch is not None:  # the shuffled output covers an odd size, cropped back
            f = f + F.pixel_shuffle(self.branch(f), 2)[:, :, :f.shape[2], :f.shape[3]]
        r = F.pixel_shuffle(self.body[self.tap:](f) + self.skip(h), 2)
        return torch.clamp(x - r, 0.0, 1.0).permute(0, 2, 3, 1)


class MultiScaleDenoiser(nn.Module):
    """Three levels: PixelUnshuffle(2) to half resolution, then two more halvings to a quarter and an
    eighth, each by a 2 x 2 convolution of stride 2; most of the weights sit at the lower levels, where
    a 3 x 3 convolution sees 4 and 8 pixels per step. On the way up, a 1 x 1 convolution to four times
    the finer level's channels and PixelShuffle(2) bring a level back, added to the finer level's
    features (skip connections by sum). Half resolution keeps Denoiser's input (the planes and their
    local high-pass), its 1 x 1 convolution of the high-pass added to the residual, and its residual
    subtracted from the input and clamped.

    widths: channels at half, quarter and eighth resolution; enc: 3 x 3 convolutions at half and quarter
    resolution on the way down (after the first convolution and after the halving); mid: 3 x 3
    convolutions at an eighth; dec: 3 x 3 convolutions at a quarter and at half resolution on the way
    up (the last convolution, to the 12 planes, not counted). Each 3 x 3 convolution adds 2, 4 or 8
    pixels to the receptive radius (receptive_radius measures it). The up-convolutions start at zero,
    so a new network starts as its half-resolution path alone. No pooling over the tile and no
    normalisation: translation-equivariant in steps of 8 pixels. H and W even; where they are not
    multiples of 8 a halving rounds up (one zero row or column) and the way up crops back."""

    def __init__(self, widths=(64, 64, 96), enc=(1, 1), mid=2, dec=(2, 1)):
        super().__init__()
        c1, c2, c3 = widths

        def convs(c, n):
            out = []
            for _ in range(n):
                out += [nn.Conv2d(c, c, 3, padding=1), nn.ReLU(inplace=True)]
            return out
        self.enc1 = nn.Sequential(nn.Conv2d(24, c1, 3, padding=1), nn.ReLU(inplace=True), *convs(c1, enc[0]))
        self.enc2 = nn.Sequential(nn.Conv2d(c1, c2, 2, stride=2), nn.ReLU(inplace=True), *convs(c2, enc[1]))
        self.mid = nn.Sequential(nn.Conv2d(c2, c3, 2, stride=2), nn.ReLU(inplace=True), *convs(c3, mid),
                                 nn.Conv2d(c3, 4 * c2, 1))
        self.dec2 = nn.Sequential(*convs(c2, dec[0]), nn.Conv2d(c2, 4 * c1, 1))
        self.dec1 = nn.Sequential(*convs(c1, dec[1]), nn.Conv2d(c1, 12, 3, padding=1))
        self.skip = nn.Conv2d(12, 12, 1)
        with torch.no_grad():
            for m in self.modules():
                if isinstance(m, nn.Conv2d):
                    nn.init.kaiming_normal_(m.weight, nonlinearity="relu"); nn.init.zeros_(m.bias)
            nn.init.normal_(self.dec1[-1].weight, std=1e-3)
            nn.init.zeros_(self.mid[-1].weight); nn.init.zeros_(self.dec2[-1].weight)
            self.skip.weight.copy_(0.125 * torch.eye(12).reshape(12, 12, 1, 1)); self.skip.bias.zero_()

    @staticmethod
    def _up(y, like):  # PixelShuffle(2), cropped to the finer level's size where a halving rounded up
        return F.pixel_shuffle(y, 2)[:, :, :like.shape[2], :like.shape[3]]

    def forward(self, x):  # NHWC, H and W even
        x, u, h = half_planes(x)
        e1 = self.enc1(torch.cat([u, h], 1))
        e2 = self.enc2(F.pad(e1, (0, 1, 0, 1)))  # the padding is read only where the size is odd
        f2 = e2 + self._up(self.mid(F.pad(e2, (0, 1, 0, 1))), e2)
        f1 = e1 + self._up(self.dec2(f2), e1)
        r = F.pixel_shuffle(self.dec1(f1) + self.skip(h), 2)
        return torch.clamp(x - r, 0.0, 1.0).permute(0, 2, 3, 1)


def receptive_radius(net, size=192):
    """The largest distance, in pixels along a row or column, from an output pixel to an input pixel
    it depends on, over the 8 phases of the output pixel along a row and a column. Measured on the gradients of a copy of
    the network whose weights are all positive (each convolution a weighted mean of its inputs plus a
    positive bias, so every ReLU passes and no zero weight hides a path) and whose residual is small
    (the output stays inside the clamp)."""
    import copy
    probe = copy.deepcopy(net).double()
    convs = [m for m in probe.modules() if isinstance(m, nn.Conv2d)]
    with torch.no_grad():
        for m in convs:
            nn.init.uniform_(m.weight, 0.5, 1.0)
            m.weight /= m.weight[0].sum()
            nn.init.constant_(m.bias, 0.1)
        for m in convs:
            if m.out_channels == 12:  # the convolutions giving the residual's planes
                m.weight *= 1e-3; m.bias.zero_()
    radius, c = 0, size // 2
    for p in range(8):  # rows and columns are alike: phase (p, p) covers row phase p and column phase p
        x = torch.full((1, size, size, 3), 0.5, dtype=torch.float64, requires_grad=True)
        probe(x)[0, c + p, c + p].sum().backward()
        ys, xs = np.nonzero(x.grad[0].abs().sum(-1).numpy())
        radius = max(radius, int(np.max(np.abs(ys - c - p))), int(np.max(np.abs(xs - c - p))))
    return radius


CONFIG = {"LowNoise_v2": dict(width=48, depth=6), "HardNoise_v2": dict(width=64, depth=6),
          "JpegNoise_v2": dict(width=64, depth=6, branch=32)}
# Models whose ONNX file keeps the convolution weights as float16, so that it stays within 1 MB.
HALF = {"JpegNoise_v2"}
# The training loss per model: "mse" over the batch, or "log", the mean over the batch of each
# patch's log MSE, which weighs a lightly degraded patch as much as a heavily degraded one (the
# mean PSNR, not the mean error, is what counts).
LOSS = {"LowNoise_v2": "mse", "HardNoise_v2": "log", "JpegNoise_v2": "log"}
# Clean images per model where they differ from PHOTO_GLOBS and one photograph in two.
# photos: globs, or groups of globs each drawn from with its weight (a file of a group as often as another).
DATA = {"JpegNoise_v2": dict(photos=[(PHOTO_GLOBS + MORE_PHOTO_GLOBS, 0.5), (SMALL_PHOTO_GLOBS, 0.5)],
                             photo_share=0.9)}
# The multi-scale networks (MultiScaleDenoiser, `--multiscale`), trained beside the models above as the run
# <model>-ms (checkpoints/<model>-ms.pt, its own seeds): the model's degradations, the data and loss given
# here. Their ONNX files keep the convolution weights as float16, as those of HALF do.
# degrade: the run's own degradations where the model's (`degrade`) do not fit; seed: the new network's
# starting weights (1234 where not given).
_MS_RUN = dict(arch=dict(widths=(64, 64, 96), enc=(1, 1), mid=2, dec=(2, 1)), loss="log", data=DATA["JpegNoise_v2"])
MULTISCALE = {"HardNoise_v2": dict(_MS_RUN),
              "LowNoise_v2": dict(_MS_RUN, degrade="light", seed=6551),
              "JpegNoise_v2": dict(_MS_RUN, seed=7151)}


def is_multiscale(state):
    return "enc1.0.weight" in state


def build_net(state):
    """The network a state dict is the weights of (MultiScaleDenoiser or Denoiser, its shape read from
    the weights), with those weights."""
    if is_multiscale(state):
        convs = lambda p: sum(1 for k in state if k.startswith(p + ".") and k.endswith(".weight"))
        net = MultiScaleDenoiser(widths=tuple(state[p + ".0.weight"].shape[0] for p in ("enc1", "enc2", "mid")),
                                 enc=(convs("enc1") - 1, convs("enc2") - 1), mid=convs("mid") - 2,
                                 dec=(convs("dec2") - 1, convs("dec1") - 1))
    else:
        width, depth = shape_of(state)
        net = Denoiser(width=width, depth=depth, branch=branch_of(state))
    net.load_state_dict(state)
    return net


def stores_half(model, state):
    """Whether the model's ONNX file keeps its convolution weights as float16."""
    return model in HALF or is_multiscale(state)


def shape_of(state):
    """(width, depth) of a Denoiser state dict."""
    convs = sorted(int(k.split(".")[1]) for k in state if k.startswith("body.") and k.endswith(".weight"))
    return state["body.0.weight"].shape[0], len(convs) - 2


def branch_of(state):
    """Channels of a Denoiser state dict's quarter-resolution branch, 0 without one."""
    return state["branch.0.weight"].shape[0] if "branch.0.weight" in state else 0


def widen(net, state):
    """Loads a narrower network's weights into net so that it computes the same function: the new
    channels take random input weights and leave through zero weights, so they start silent and
    still receive gradients."""
    mine = net.state_dict()
    with torch.no_grad():
        for k, v in state.items():
            t = mine[k]
            if t.shape == v.shape:
                t.copy_(v)
                continue
            if k.endswith(".bias"):
                t.zero_(); t[:v.shape[0]].copy_(v)
            else:
                t[:, v.shape[1]:].zero_()
                t[:v.shape[0], :v.shape[1]].copy_(v)
    net.load_state_dict(mine)


def deepen(state, depth):
    """A shallower network's weights with 3 x 3 identity convolutions inserted among its middle ones,
    spread evenly, up to depth: each follows a ReLU, so with the ReLU after it the network computes
    the same function."""
    width, d0 = shape_of(state)
    mids = [(state[f"body.{2 * j}.weight"], state[f"body.{2 * j}.bias"]) for j in range(1, d0 + 1)]
    eye = torch.zeros(width, width, 3, 3)
    eye[range(width), range(width), 1, 1] = 1.0
    extra = depth - d0
    after = [max(1, round((k + 1) * d0 / (extra + 1))) for k in range(extra)]  # after these middle layers
    seq = []
    for j, m in enumerate(mids, 1):
        seq.append(m)
        seq += [(eye.clone(), torch.zeros(width))] * after.count(j)
    out = {k: v for k, v in state.items() if not k.startswith("body.")}
    out["body.0.weight"], out["body.0.bias"] = state["body.0.weight"], state["body.0.bias"]
    for j, (w, b) in enumerate(seq, 1):
        out[f"body.{2 * j}.weight"], out[f"body.{2 * j}.bias"] = w, b
    last = 2 * (d0 + 1)
    out[f"body.{2 * (depth + 1)}.weight"], out[f"body.{2 * (depth + 1)}.bias"] = (
        state[f"body.{last}.weight"], state[f"body.{last}.bias"])
    return out


# ---- clean images -----------------------------------------------------------
def dead_leaves(rng, s):
    img = np.empty((s, s, 3), np.float32); img[:] = rng.random(3)
    yy, xx = np.mgrid[0:s, 0:s].astype(np.float32)
    for _ in range(rng.integers(20, 80)):
        cx, cy, r = rng.random() * s, rng.random() * s, s * 0.5 * rng.random() ** 2 + 1
        if rng.random() < 0.5:
            m = (xx - cx) ** 2 + (yy - cy) ** 2 < r * r
        else:
            m = (abs(xx - cx) < r) & (abs(yy - cy) < r * rng.uniform(0.2, 1))
        c = rng.random(3).astype(np.float32)
        g = rng.normal(0, 0.004, 2).astype(np.float32)
        shade = (xx - cx) * g[0] + (yy - cy) * g[1]
        if rng.random() < 0.3:  # texture
            f = rng.uniform(0.1, 1.0)
            shade = shade + 0.1 * np.sin(f * xx + rng.random() * 6) * np.sin(f * yy)
        img[m] = np.clip(c[None, :] + shade[m][:, None], 0, 1)
    return img


def lines_and_text(rng, s):
    from PIL import Image, ImageDraw
    im = Image.new("RGB", (s, s), tuple(int(v) for v in rng.integers(0, 256, 3)))
    d = ImageDraw.Draw(im)
    for _ in range(rng.integers(5, 30)):
        col = tuple(int(v) for v in rng.integers(0, 256, 3))
        if rng.random() < 0.5:
            d.line([tuple(rng.integers(0, s, 2)), tuple(rng.integers(0, s, 2))], fill=col,
                   width=int(rng.integers(1, 4)))
        else:
            d.text(tuple(int(v) for v in rng.integers(0, s - 20, 2)),
                   "".join(chr(int(c)) for c in rng.integers(33, 126, 8)), fill=col)
    return np.asarray(im, np.float32)[:, :, ::-1] / 255.0


def gradient(rng, s):
    yy, xx = np.mgrid[0:s, 0:s].astype(np.float32) / s
    a, b, c = (rng.random((3, 3)) - 0.5).astype(np.float32)
    return np.clip(0.5 + a * xx[..., None] + b * yy[..., None] + c * 0.2, 0, 1)


_PHOTO_CACHE = {}  # (file, factor) -> downscaled BGR bytes; a pure function of its key
_PHOTO_SIZE = {}  # file -> (width, height)


class Photos:
    def __init__(self, rng, globs):
        """globs: a list of globs, or a list of (globs, weight) groups."""
        groups = globs if globs and isinstance(globs[0], tuple) else [(globs, 1.0)]
        self.groups = [sorted(f for g in gl for f in glob.glob(g)) for gl, _ in groups]
        w = np.array([wt if fs else 0.0 for fs, (_, wt) in zip(self.groups, groups)])
        self.weights = w / w.sum() if w.sum() else w
        self.rng = rng

    def crop(self, s):
        from PIL import Image
        if len(self.groups) == 1:  # (one group draws as before groups came in)
            fs = self.groups[0]
        else:
            fs = self.groups[int(self.rng.choice(len(self.groups), p=self.weights))]
        f = fs[int(self.rng.integers(len(fs)))]
        if f not in _PHOTO_SIZE:
            with Image.open(f) as im:
                _PHOTO_SIZE[f] = im.size
        # area averaging by 2-4 removes the photo's own noise; small photographs stop where a patch still fits
        top = min(4, min(_PHOTO_SIZE[f]) // s)
        if top < 2:
            return np.zeros((0, 0, 3), np.float32)
        k = int(self.rng.integers(2, top + 1))
        if (f, k) not in _PHOTO_CACHE:
            im = Image.open(f).convert("RGB")
            if max(im.size) > 4000:  # the largest photographs first come down to 4000 pixels
                r = 4000 / max(im.size)
                im = im.resize((round(im.width * r), round(im.height * r)), Image.BOX)
            im = im.resize((im.width // k, im.height // k), Image.BOX)
            _PHOTO_CACHE[(f, k)] = np.asarray(im, np.uint8)[:, :, ::-1]
        a = _PHOTO_CACHE[(f, k)]
        y, x = (int(self.rng.integers(0, max(1, a.shape[i] - s))) for i in (0, 1))
        return np.ascontiguousarray(a[y:y + s, x:x + s]).astype(np.float32) / 255.0


def clean_patch(rng, photos, s, photo_share):
    """A photograph's crop with the probability photo_share; otherwise dead leaves, lines and text, or a
    gradient, in the proportions 6 : 2.6 : 1.4."""
    u = rng.random()
    if any(photos.groups):
        if u < photo_share:
            p = photos.crop(s)
            if p.shape[:2] == (s, s):
                return p
        else:
            u = 0.5 + 0.5 * (u - photo_share) / (1 - photo_share)
    if u < 0.8:
        return dead_leaves(rng, s)
    return lines_and_text(rng, s) if u < 0.93 else gradient(rng, s)


# ---- degradations -------------------------------------------------------------

def shot_term(rng, top):
    """Signal-dependent variance factor (variance sig^2 + a x), log-uniform in [top / 1000, top]."""
    return top * 10 ** rng.uniform(-3, 0)


def degrade(rng, model, x):
    s = x.shape[0]
    if model == "LowNoise_v2":
        sig, shot, chroma = rng.uniform(1, 12) / 255, shot_term(rng, 0.01), rng.uniform(0, 0.3)
    elif model == "HardNoise_v2":
        sig, shot, chroma = rng.uniform(12, 60) / 255, shot_term(rng, 0.05), rng.uniform(0.3, 1.0)
    else:
        # 0-25/255, more often light than heavy (quantisation hides light noise, and it is the common case)
        # (chroma is not used; it is still drawn so that the batches stay those of the committed run)
        sig, shot, chroma = 25 * rng.random() ** 2 / 255, 0.0, rng.uniform(0, 0.5)
    std = np.sqrt(sig ** 2 + shot * x)
    n = rng.standard_normal((s, s, 3)).astype(np.float32)
    # JpegNoise's noise is white and independent per channel; the others' is partly shared between the
    # channels (luminance noise) or blotchy now and then
    if model != "JpegNoise_v2" and rng.random() < (0.3 if model == "HardNoise_v2" else 0.5):
        # partly shared, unit variance kept
        rho = rng.uniform(0, 1 - chroma)
        n = np.sqrt(1 - rho) * n + np.sqrt(rho) * rng.standard_normal((s, s, 1)).astype(np.float32)
    if model != "JpegNoise_v2" and rng.random() < 0.2:
        # blotchy (spatially correlated) noise; the blurred field is scaled back towards unit variance
        bs = rng.uniform(0.5, 1.2)
        n = blur(n, bs) * (2.0 * np.sqrt(np.pi) * bs)
    y = x + std * n
    if model == "HardNoise_v2":
        hot = rng.random((s, s)) < 1e-4
        y[hot] = 1.0
    y = np.round(np.clip(y, 0, 1) * 255) / 255
    if model == "JpegNoise_v2":
        y = jpeg(rng, y)
        if rng.random() < 0.3:
            y = jpeg(rng, y)
    return y.astype(np.float32)


def degrade_light(rng, x):
    """The light noise of LowNoise's multi-scale run, 0.7-22/255: half the patches draw the level
    log-uniformly (about one in three below 2/255, where a network most easily does worse than a plain
    blur), half uniformly. Mostly white noise, as the light noise of a good sensor is: half the patches
    add a signal-dependent part of up to twice the constant one's variance (at white), three in ten share
    part of it between the channels, one in ten is blotchy. Quantised to 8 bits."""
    s = x.shape[0]
    lo, hi = 0.7, 22.0
    sig = (np.exp(rng.uniform(np.log(lo), np.log(hi))) if rng.random() < 0.5 else rng.uniform(1.0, hi)) / 255
    shot = sig ** 2 * rng.uniform(0, 2) if rng.random() < 0.5 else 0.0
    n = rng.standard_normal((s, s, 3)).astype(np.float32)
    if rng.random() < 0.3:  # partly shared between the channels, unit variance kept
        rho = rng.uniform(0, 0.7)
        n = np.sqrt(1 - rho) * n + np.sqrt(rho) * rng.standard_normal((s, s, 1)).astype(np.float32)
    if rng.random() < 0.1:  # blotchy, scaled back towards unit variance
        bs = rng.uniform(0.5, 1.0)
        n = blur(n, bs) * (2.0 * np.sqrt(np.pi) * bs)
    y = x + np.sqrt(sig ** 2 + shot * x) * n
    return (np.round(np.clip(y, 0, 1) * 255) / 255).astype(np.float32)


# A run's own degradations (MULTISCALE's degrade), by name.
DEGRADE = {"light": degrade_light}


def jpeg(rng, y):
    from PIL import Image
    s = y.shape[0]
    ox, oy = (int(v) for v in rng.integers(0, 8, 2))  # any 8 x 8 block phase
    pad = np.pad(y, ((oy, 8), (ox, 8), (0, 0)), mode="reflect")
    buf = io.BytesIO()
    Image.fromarray((pad[:, :, ::-1] * 255 + 0.5).astype(np.uint8)).save(
        buf, "JPEG", quality=int(rng.integers(10, 61)), subsampling=2)
    out = np.asarray(Image.open(buf).convert("RGB"), np.float32)[:, :, ::-1] / 255
    return np.ascontiguousarray(out[oy:oy + s, ox:ox + s])


# ---- training -------------------------------------------------------------------
def clean_pool(run, n, s, data):
    """n clean patches made once per run from a fixed seed; batches draw from it."""
    rng = np.random.default_rng([sum(map(ord, run)), 0xC1EA])
    photos = Photos(rng, data.get("photos", PHOTO_GLOBS))
    return np.stack([clean_patch(rng, photos, s, data.get("photo_share", 0.5)) for _ in range(n)])


def batch(rng, pool, model, n, deg=None):
    """n patches of the pool, turned and flipped, degraded by deg(rng, clean) or else the model's degradations."""
    clean = []
    for i in rng.integers(0, len(pool), n):
        c = np.rot90(pool[i], int(rng.integers(4)))
        clean.append(np.ascontiguousarray(c[:, ::-1] if rng.random() < 0.5 else c))
    noisy = np.stack([deg(rng, c) if deg else degrade(rng, model, c) for c in clean])
    return torch.from_numpy(noisy), torch.from_numpy(np.stack(clean))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--model", required=True, choices=sorted(CONFIG))
    ap.add_argument("--multiscale", action="store_true",
                    help="train or export the model's multi-scale network (MULTISCALE), the run <model>-ms")
    ap.add_argument("--steps", type=int, default=20000)
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--patch", type=int, default=96)
    ap.add_argument("--pool", type=int, default=3000, help="clean patches made at the start")
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--checkpoint-dir", default=os.path.join(os.path.dirname(__file__), "checkpoints"))
    ap.add_argument("--init-from", help="checkpoint of the base model for a fine-tune")
    ap.add_argument("--export", help="write the ONNX file from the last checkpoint and stop")
    ap.add_argument("--keep", type=int, metavar="K",
                    help="over the last 10 %% of --steps, also keep the weights of every K-th step as "
                         "<run>.<step>.pt beside the checkpoint (for --average)")
    ap.add_argument("--average", nargs="+", metavar="STATE",
                    help="write the mean of these kept states' weights as the run's checkpoint and stop")
    ap.add_argument("--width", type=int, help="channels of the convolutions (default: the model's CONFIG)")
    ap.add_argument("--depth", type=int, help="middle convolutions (default: the model's CONFIG)")
    ap.add_argument("--branch", type=int,
                    help="channels of the quarter-resolution branch, 0 for none (default: the model's CONFIG)")
    ap.add_argument("--loss", choices=("mse", "log"), help="the training loss (default: the model's LOSS)")
    ap.add_argument("--lr", type=float, default=1e-3, help="learning rate, a tenth of it for the last 20 %%")
    a = ap.parse_args()
    torch.set_num_threads(a.threads)
    if a.multiscale and a.model not in MULTISCALE:
        raise SystemExit(f"{a.model} has no multi-scale network in MULTISCALE")
    ms = MULTISCALE.get(a.model) if a.multiscale else None
    # the new network's starting weights, then the training's own draws
    torch.manual_seed(ms.get("seed", 1234) if ms else 1234)
    run = a.model + "-ms" if a.multiscale else a.model
    os.makedirs(a.checkpoint_dir, exist_ok=True)
    ckpt = os.path.join(a.checkpoint_dir, run + ".pt")
    ckpt_opt = os.path.join(a.checkpoint_dir, run + ".opt.pt")  # the optimiser's state, never committed

    cfg = dict(CONFIG[a.model], loss=ms["loss"] if ms else LOSS[a.model])
    st = torch.load(ckpt) if os.path.exists(ckpt) else None
    if st is not None:  # a resumed run keeps its own shape and loss
        cfg["loss"] = st.get("loss", cfg["loss"])
        if "base" in st:
            cfg["base"] = st["base"]
        net = build_net(st["net"])
    elif ms:
        net = MultiScaleDenoiser(**ms["arch"])
    else:
        cfg.update({k: v for k, v in (("width", a.width), ("depth", a.depth), ("branch", a.branch),
                                      ("loss", a.loss)) if v is not None})
        net = Denoiser(width=cfg["width"], depth=cfg["depth"], branch=cfg.get("branch", 0))
    opt = torch.optim.Adam(net.parameters(), lr=a.lr)
    step, warm_from = 0, None
    if st is not None:
        step = st["step"]
        saved = st if "opt" in st else (torch.load(ckpt_opt) if os.path.exists(ckpt_opt) else {})
        if saved.get("step") == step:
            opt.load_state_dict(saved["opt"])
        else:  # a fresh optimiser: its learning rate climbs from a hundredth over 500 steps
            warm_from = step
        print(f"resuming {run} at step {step} (loss {cfg['loss']}"
              + (", optimiser state lost: warming up again" if warm_from is not None else "") + ")", flush=True)
    elif a.init_from and ms:
        # a multi-scale run starts from another multi-scale network of the same layout
        st0 = torch.load(a.init_from)
        if not is_multiscale(st0["net"]):
            raise SystemExit(f"{a.init_from}: not a multi-scale network")
        try:
            net.load_state_dict(st0["net"])
        except RuntimeError as e:
            raise SystemExit(f"{a.init_from}: another layout than {a.model}'s multi-scale network ({e})")
        cfg["base"] = (f"{os.path.basename(a.init_from)} at step {st0['step']} (multi-scale, "
                       f"loss {st0.get('loss', 'mse')})" + (f", itself from {st0['base']}" if "base" in st0 else ""))
        print(f"{run} starts from {cfg['base']}", flush=True)
    elif a.init_from:
        st0 = torch.load(a.init_from)
        base = st0["net"]
        if shape_of(base)[1] < cfg["depth"]:
            base = deepen(base, cfg["depth"])
        width0, depth0 = shape_of(base)
        if depth0 != cfg["depth"] or width0 > cfg["width"]:
            raise SystemExit(f"{a.init_from}: depth {depth0}, width {width0} cannot start "
                             f"{a.model} of depth {cfg['depth']}, width {cfg['width']}")
        widen(net, base)
        cfg["base"] = (f"{os.path.basename(a.init_from)} at step {st0['step']} (width {width0}, "
                       f"loss {st0.get('loss', 'mse')})" + (f", itself from {st0['base']}" if "base" in st0 else ""))
        print(f"{a.model} starts from {cfg['base']}", flush=True)

    if a.export:
        export(net, a.export, half=stores_half(a.model, net.state_dict()))
        return
    if a.average:
        average(a.average, ckpt, ckpt_opt, cfg)
        return

    # Step i always draws the same batch from the same pool: a stopped run continues unchanged.
    pool = clean_pool(run, a.pool, a.patch, ms["data"] if ms else DATA.get(a.model, {}))
    deg = DEGRADE[ms["degrade"]] if ms and "degrade" in ms else None
    sched = lambda i: a.lr * (0.1 if i > 0.8 * a.steps else 1.0) * (
        1.0 if warm_from is None else min(1.0, 0.01 + (i - warm_from) / 500))
    t0, psnrs = time.time(), []
    while step < a.steps:
        rng = np.random.default_rng([sum(map(ord, run)), step])
        noisy, clean = batch(rng, pool, a.model, a.batch, deg)
        for g in opt.param_groups:
            g["lr"] = sched(step)
        err = ((net(noisy) - clean) ** 2).mean(dim=(1, 2, 3))
        loss = err.mean() if cfg["loss"] == "mse" else torch.log(err + 1e-8).mean()
        opt.zero_grad(); loss.backward(); opt.step()
        step += 1
        psnrs.append(-10 * np.log10(max(err.mean().item(), 1e-12)))
        if step % 50 == 0 or step == a.steps:
            # the optimiser first: a weights file never claims a step its optimiser state has not reached
            torch.save({"opt": opt.state_dict(), "step": step}, ckpt_opt + ".tmp")
            os.replace(ckpt_opt + ".tmp", ckpt_opt)
            save_weights(ckpt, net.state_dict(), step, cfg)
            if a.keep and step % a.keep == 0 and step >= 0.9 * a.steps:
                save_weights(os.path.join(a.checkpoint_dir, f"{run}.{step}.pt"), net.state_dict(), step,
                             dict(loss=cfg["loss"]))
            print(f"{run} step {step} psnr {psnrs[-1]:.2f} noisy "
                  f"{-10 * np.log10(F.mse_loss(noisy, clean).item()):.2f} mean {np.mean(psnrs):.2f} "
                  f"({(time.time() - t0) / len(psnrs):.2f} s a step)", flush=True)
            t0, psnrs = time.time(), []


def save_weights(path, state, step, cfg, **more):
    """Weights, step, loss and (when cfg has it) the weights a run started from, written atomically."""
    torch.save({"net": state, "step": step, "loss": cfg["loss"], **({"base": cfg["base"]} if "base" in cfg else {}),
                **more}, path + ".tmp")
    os.replace(path + ".tmp", path)


def average(paths, ckpt, ckpt_opt, cfg):
    """The mean of kept states' weights (one network's, all of the same layout), saved as the run's
    checkpoint at the last of their steps; the optimiser's state is dropped, so the run does not resume
    from it."""
    states = [torch.load(p) for p in paths]
    keys = states[0]["net"].keys()
    if any(s["net"].keys() != keys or any(s["net"][k].shape != states[0]["net"][k].shape for k in keys)
           for s in states):
        raise SystemExit("the states are not of one layout")
    steps = sorted(s["step"] for s in states)
    net = {k: sum(s["net"][k] for s in states) / len(states) for k in keys}
    save_weights(ckpt, net, steps[-1], cfg, mean_of=steps)
    if os.path.exists(ckpt_opt):
        os.remove(ckpt_opt)
    print(f"wrote {ckpt}: the mean of the states at steps " + ", ".join(map(str, steps)), flush=True)


def round_half(state):
    """The state with its convolution weights rounded to float16 values (still float32 tensors)."""
    return {k: v.half().float() if v.dim() == 4 else v for k, v in state.items()}


def export(net, path, half=False):
    """Plain ONNX; with half, the convolution weights are rounded to float16 and stored so, each cast
    back to float32 by a Cast node at the head of the graph (the file then computes exactly what the
    rounded network does)."""
    import onnx
    from onnx import TensorProto, helper, numpy_helper
    net.eval()
    if half:
        net.load_state_dict(round_half(net.state_dict()))
    x = torch.rand(1, 64, 64, 3)
    torch.onnx.export(net, x, path, opset_version=17, input_names=["input"], output_names=["output"],
                      dynamic_axes={"input": {1: "height", 2: "width"}, "output": {1: "height", 2: "width"}})
    if half:
        model = onnx.load(path)
        g = model.graph
        casts = []
        for t in list(g.initializer):
            a = numpy_helper.to_array(t)
            if a.ndim == 4 and a.dtype == np.float32:
                h = numpy_helper.from_array(a.astype(np.float16), t.name + ".half")
                g.initializer.remove(t)
                g.initializer.append(h)
                casts.append(helper.make_node("Cast", [h.name], [t.name], name=t.name + ".cast", to=TensorProto.FLOAT))
        for n in reversed(casts):
            g.node.insert(0, n)
        onnx.save(model, path)
    onnx.checker.check_model(onnx.load(path))
    print(f"wrote {path}", flush=True)


if __name__ == "__main__":
    main()
