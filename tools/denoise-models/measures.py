"""What the evaluations of the denoisers share, without torch: the held-out
photographs and the training photographs, the degradations, PSNR and the best
Gaussian blur (an oracle). Used by evaluate.py and train.py here and by
tools/noise-levels/."""
import io, os

import numpy as np

# Photographs of mate-backgrounds and ukui-wallpapers, for training only.
PHOTO_GLOBS = ["/usr/share/backgrounds/mate/nature/*.jpg"] + [
    "/usr/share/backgrounds/" + n for n in (  # the photographs among ukui-wallpapers
        "2004default.jpg", "calla.png", "city.png", "desert.png", "goldfish.png", "the-mouse.jpg")]
# The colour photographs of python3-skimage's data, for evaluation only: no training reads them.
HELD_OUT = ("astronaut", "coffee", "chelsea", "rocket", "motorcycle_left")
BLUR_SIGMAS = [round(0.3 + 0.1 * i, 1) for i in range(28)]  # 0.3 .. 3.0


def photo(name):
    """A photograph of python3-skimage's data folder as BGR floats in [0, 1]."""
    from PIL import Image
    import skimage.data
    folder = os.path.dirname(skimage.data.__file__)
    for ext in (".png", ".jpg"):
        path = os.path.join(folder, name + ext)
        if os.path.exists(path):
            rgb = np.asarray(Image.open(path).convert("RGB"), np.float32)
            return np.ascontiguousarray(rgb[:, :, ::-1] / 255.0)
    raise FileNotFoundError(f"{name} is not in {folder} (install python3-skimage)")


def quantise(x):
    return (np.round(np.clip(x, 0.0, 1.0) * 255.0) / 255.0).astype(np.float32)


def jpeg(bgr, quality):
    """BGR floats through JPEG of the quality with 4:2:0 chroma (Pillow), decoded."""
    from PIL import Image
    buf = io.BytesIO()
    Image.fromarray((bgr[:, :, ::-1] * 255.0 + 0.5).astype(np.uint8)).save(
        buf, "JPEG", quality=quality, subsampling=2)  # 2 = 4:2:0
    rgb = np.asarray(Image.open(io.BytesIO(buf.getvalue())).convert("RGB"), np.float32)
    return np.ascontiguousarray(rgb[:, :, ::-1] / 255.0)


def psnr(x, clean):
    mse = np.mean((x.astype(np.float64) - clean.astype(np.float64)) ** 2)
    return float("inf") if mse == 0 else 10.0 * np.log10(1.0 / mse)


def blur(img, sigma):
    """The Gaussian blur the oracle tries: per channel, reflected edges."""
    from scipy.ndimage import gaussian_filter
    return gaussian_filter(img, (sigma, sigma, 0), mode="reflect")


def best_blur(noisy, clean):
    """Oracle: the Gaussian blur sigma of the grid that scores best against the clean photo."""
    scores = [(psnr(blur(noisy, s), clean), s) for s in BLUR_SIGMAS]
    p, s = max(scores)
    return s, p
