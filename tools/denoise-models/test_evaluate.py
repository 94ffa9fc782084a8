#!/usr/bin/python3
"""Checks of evaluate.py's protocol pieces that a wrong number would hide:
  /usr/bin/python3 -B -m unittest tools/denoise-models/test_evaluate.py   (from the repository root)
Not part of ./test.sh (it needs python3-torch)."""
import os, sys, tempfile, unittest

import numpy as np
import torch

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import evaluate as ev  # noqa: E402
from train import MULTISCALE, Denoiser, MultiScaleDenoiser, export, receptive_radius  # noqa: E402


def zero_net():
    """A network whose residual is zero: its output is its input, pixel for pixel."""
    net = Denoiser(width=4, depth=1)
    for p in net.parameters():
        torch.nn.init.zeros_(p)
    return net.eval()


class Protocol(unittest.TestCase):
    def test_photos_are_bgr_in_unit_range(self):
        import skimage.data
        bgr = ev.photo("chelsea")
        self.assertEqual(bgr.dtype, np.float32)
        np.testing.assert_allclose(bgr, skimage.data.chelsea()[:, :, ::-1] / 255.0, atol=1e-7)

    def test_noisy_inputs_are_seeded_quantised_and_at_the_stated_level(self):
        clean = np.full((256, 256, 3), 0.5, np.float32)
        for model, sigma in (("LowNoise_v2", 10), ("HardNoise_v2", 40)):
            a, b = ev.degrade(model, "coffee", clean), ev.degrade(model, "coffee", clean)
            np.testing.assert_array_equal(a, b)
            self.assertFalse(np.array_equal(a, ev.degrade(model, "rocket", clean)))
            np.testing.assert_allclose(a * 255, np.round(a * 255), atol=1e-4)
            self.assertAlmostEqual(float(np.std(a - clean)) * 255, sigma, delta=0.05 * sigma)
        # JPEG after sigma 10: differs from the plain sigma-10 input, still 8-bit values
        photo = ev.photo("astronaut")[:128, :128]
        j = ev.degrade("JpegNoise_v2", "astronaut", photo)
        self.assertEqual(j.shape, photo.shape)
        self.assertFalse(np.array_equal(j, ev.degrade("LowNoise_v2", "astronaut", photo)))
        np.testing.assert_allclose(j * 255, np.round(j * 255), atol=1e-4)
        # the goals' cases: another level for the same seed, and compression of the photograph alone
        np.testing.assert_array_equal(ev.degrade("LowNoise_v2", "coffee", clean, 0), ev.quantise(clean))
        one = ev.degrade("LowNoise_v2", "coffee", clean, 1)
        self.assertAlmostEqual(float(np.std(one - clean)) * 255, 1.0, delta=0.1)
        only = ev.degrade("JpegNoise_v2", "astronaut", photo, 0, 40)
        np.testing.assert_array_equal(only, ev.jpeg(ev.quantise(photo), 40))
        self.assertGreater(ev.psnr(only, photo), ev.psnr(ev.degrade("JpegNoise_v2", "astronaut", photo, 0, 20), photo))
        self.assertEqual(ev.case_text("JpegNoise_v2", 0, 40), "JPEG quality 40 (4:2:0), no added noise")
        self.assertEqual(ev.case_text("JpegNoise_v2"), "JPEG quality 20 (4:2:0) after Gaussian sigma 10/255")
        self.assertEqual(ev.case_text("HardNoise_v2", 25), "Gaussian sigma 25/255")

    def test_whole_image_inference_keeps_odd_sizes_pixel_aligned(self):
        rng = np.random.default_rng(1)
        for h, w in ((31, 40), (40, 31), (33, 35)):
            img = rng.random((h, w, 3)).astype(np.float32)
            np.testing.assert_array_equal(ev.denoise(zero_net(), img), img)

    def test_best_blur_is_the_oracle_of_the_grid(self):
        clean = ev.photo("coffee")[:128, :128]
        noisy = ev.degrade("HardNoise_v2", "coffee", clean)
        s, p = ev.best_blur(noisy, clean)
        self.assertIn(s, ev.BLUR_SIGMAS)
        self.assertGreater(p, ev.psnr(noisy, clean) + 3)  # heavy noise: blurring clearly helps
        self.assertEqual(ev.best_blur(clean, clean)[0], ev.BLUR_SIGMAS[0])


class Files(unittest.TestCase):
    def test_reference_file_layout(self):
        inp = np.arange(2 * 3 * 3, dtype=np.float32).reshape(2, 3, 3) / 100
        out = inp + 1
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "x.reference.bin")
            ev.write_reference(path, inp, out)
            with open(path, "rb") as f:
                raw = f.read()
        self.assertEqual(raw[:8], bytes([2, 0, 0, 0, 3, 0, 0, 0]))
        data = np.frombuffer(raw[8:], "<f4")
        self.assertEqual(data.size, 2 * 2 * 3 * 3)
        np.testing.assert_array_equal(data[:18].reshape(2, 3, 3), inp)  # row, column, B G R
        np.testing.assert_array_equal(data[18:].reshape(2, 3, 3), out)

    def test_onnx_check_wants_dynamic_height_and_width(self):
        torch.manual_seed(3)
        net = Denoiser(width=4, depth=1).eval()
        with tempfile.TemporaryDirectory() as d:
            good, fixed = os.path.join(d, "good.onnx"), os.path.join(d, "fixed.onnx")
            export(net, good)
            torch.onnx.export(net, torch.rand(1, 16, 16, 3), fixed, opset_version=17)
            problems, facts = ev.check_onnx(good)
            self.assertEqual(problems, [])
            self.assertEqual(facts["opset"], 17)
            self.assertTrue(any("not dynamic" in p for p in ev.check_onnx(fixed)[0]))

    def test_weights_read_back_from_onnx(self):
        torch.manual_seed(4)
        # equal zero biases: the exporter keeps one and feeds the other through an Identity node
        for net in (Denoiser(width=4, depth=1).eval(), zero_net(), Denoiser(width=4, depth=2, branch=3).eval()):
            with tempfile.TemporaryDirectory() as d:
                path = os.path.join(d, "m.onnx")
                export(net, path)
                self.assertEqual(ev.weight_difference(net, path), 0.0)
                with torch.no_grad():
                    net.body[2].bias[1] += 0.5
                self.assertAlmostEqual(ev.weight_difference(net, path), 0.5, places=6)

    def test_half_file_holds_rounded_weights_and_computes_the_same(self):
        import onnx
        torch.manual_seed(6)
        net = Denoiser(width=4, depth=2, branch=3).eval()
        with torch.no_grad():
            torch.nn.init.normal_(net.branch[-1].weight, std=0.1)
        x = torch.rand(1, 20, 18, 3)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "JpegNoise_v2.onnx")
            export(net, path, half=True)
            kinds = {t.data_type for t in onnx.load(path).graph.initializer if len(t.dims) == 4}
            self.assertEqual(kinds, {onnx.TensorProto.FLOAT16})
            self.assertEqual(ev.weight_difference(net, path), 0.0)  # export rounded the network itself
            back = ev.load("JpegNoise_v2", d, d)[0]
        with torch.no_grad():
            np.testing.assert_array_equal(back(x).numpy(), net(x).numpy())

    def test_branch_network_loads_from_onnx_and_computes_the_same(self):
        torch.manual_seed(5)
        net = Denoiser(width=4, depth=2, branch=3).eval()
        with torch.no_grad():
            torch.nn.init.normal_(net.branch[-1].weight, std=0.1)  # not the silent start
        with tempfile.TemporaryDirectory() as d:
            export(net, os.path.join(d, "JpegNoise_v2.onnx"))
            back = ev.load("JpegNoise_v2", d, d)[0]
        x = torch.rand(1, 18, 22, 3)  # half size odd: the branch's output is cropped
        with torch.no_grad():
            np.testing.assert_array_equal(back(x).numpy(), net(x).numpy())

    def test_multiscale_network_loads_from_its_half_file_and_computes_the_same(self):
        torch.manual_seed(7)
        net = MultiScaleDenoiser(widths=(4, 5, 6), enc=(1, 2), mid=1, dec=(1, 2)).eval()
        with torch.no_grad():  # not the silent start of the up-convolutions
            for m in (net.mid[-1], net.dec2[-1]):
                torch.nn.init.normal_(m.weight, std=0.1)
        with tempfile.TemporaryDirectory() as d:
            export(net, os.path.join(d, "HardNoise_v2.onnx"), half=True)
            self.assertEqual(ev.weight_difference(net, os.path.join(d, "HardNoise_v2.onnx")), 0.0)
            back = ev.load("HardNoise_v2", d, d)[0]
        self.assertIsInstance(back, MultiScaleDenoiser)
        for h, w in ((24, 32), (18, 22)):  # 18 x 22: the halvings round up and the way up crops back
            x = torch.rand(1, h, w, 3)
            with torch.no_grad():
                np.testing.assert_array_equal(back(x).numpy(), net(x).numpy())


class Contract(unittest.TestCase):
    def test_multiscale_networks_stay_local_and_move_with_the_image_in_steps_of_8(self):
        for model, m in MULTISCALE.items():  # the radius does not depend on the widths
            narrow = MultiScaleDenoiser(**dict(m["arch"], widths=(3, 3, 3)))
            self.assertLess(receptive_radius(narrow, size=160), 64, model)
        for model, m in MULTISCALE.items():
            torch.manual_seed(8)
            net = MultiScaleDenoiser(**dict(m["arch"], widths=(4, 5, 6))).eval()
            with torch.no_grad():  # every layer active, a residual small enough to stay inside the clamp
                for p in net.parameters():
                    torch.nn.init.normal_(p, std=0.3)
                for c in (net.dec1[-1], net.skip):
                    c.weight *= 0.01; c.bias.zero_()
            x = torch.rand(1, 160, 160, 3)
            with torch.no_grad():  # pixels 72-88 lie farther than the receptive radius from every edge
                y = net(x)[0, 72:88, 72:88]
                for step, same in ((8, True), (4, False)):
                    moved = net(x[:, step:, step:])[0, 72 - step:88 - step, 72 - step:88 - step]
                    self.assertEqual(torch.allclose(moved, y, atol=1e-6), same, (model, step))

if __name__ == "__main__":
    unittest.main()
