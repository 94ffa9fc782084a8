#pragma once
// Test images for trying the filter: a clean synthetic photo, seeded Gaussian
// noise, and the peak signal-to-noise ratio between two documents.

#include "host/HostImage.h"

#include <cstdint>
#include <string>

namespace host {

// A smooth RGB picture (gradients, a disc, a soft-edged box) of the given
// size and depth, without noise.
HostImage cleanPicture(int width, int height, int depth);
// Adds Gaussian noise of sigma (a fraction of full scale) to every colour
// sample, clipped to the range and rounded to the document's samples.
void addGaussianNoise(HostImage& image, double sigma, uint32_t seed);
// PSNR in dB over the colour planes, full scale as the peak; -1 when the
// documents differ in size, model or depth; a large value when they are equal.
double psnr(const HostImage& a, const HostImage& b);

}  // namespace host
