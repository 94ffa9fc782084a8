/* Test-only generator of ICC profiles that no Debian package carries,
 * written with LittleCMS's profile-writing calls into a folder of the build
 * tree when the tests run (nothing generated is committed):
 *   v4-rgb-lab-ab.icc  v4 RGB/Lab with lutAtoB A2B0 and lutBtoA B2A0, pre0
 *   v4-rgb-xyz-ab.icc  the same with an XYZ connection space
 *   link-srgb-to-lab.icc, link-srgb-to-xyz.icc  device links (for transforms)
 * Every A2B0/B2A0 has A (or B) curves, a 3-point CLUT whose sample n is
 * n * 97 % 65536 (16-bit), M curves and a matrix with known values.
 * Usage: make_test_profiles <folder>                                     */
#include <lcms2.h>
#include <stdio.h>
#include <string.h>

static const double kMatrix[9] = {0.9, 0.05, 0.05, 0.1, 0.8, 0.1, 0.0, 0.2, 0.8};
static const double kOffset[3] = {0.01, 0.0, -0.02};

static cmsStage* curves(double gamma) {
  cmsToneCurve* c = cmsBuildGamma(NULL, gamma);
  cmsToneCurve* set[3] = {c, c, c};
  cmsStage* s = cmsStageAllocToneCurves(NULL, 3, set);
  cmsFreeToneCurve(c);
  return s;
}

static cmsStage* clut(void) {
  cmsUInt16Number table[27 * 3];
  for (int n = 0; n < 27 * 3; ++n) table[n] = (cmsUInt16Number)((n * 97) % 65536);
  return cmsStageAllocCLut16bit(NULL, 3, 3, 3, table);
}

/* A curves, CLUT, M curves, matrix, B curves: the lutAtoB order. */
static cmsPipeline* aToB(void) {
  cmsPipeline* p = cmsPipelineAlloc(NULL, 3, 3);
  cmsPipelineInsertStage(p, cmsAT_END, curves(1.8));
  cmsPipelineInsertStage(p, cmsAT_END, clut());
  cmsPipelineInsertStage(p, cmsAT_END, curves(1.2));
  cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocMatrix(NULL, 3, 3, kMatrix, kOffset));
  cmsPipelineInsertStage(p, cmsAT_END, curves(2.2));
  return p;
}

/* B curves, matrix, M curves, CLUT, A curves: the lutBtoA order. */
static cmsPipeline* bToA(void) {
  cmsPipeline* p = cmsPipelineAlloc(NULL, 3, 3);
  cmsPipelineInsertStage(p, cmsAT_END, curves(2.2));
  cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocMatrix(NULL, 3, 3, kMatrix, kOffset));
  cmsPipelineInsertStage(p, cmsAT_END, curves(1.2));
  cmsPipelineInsertStage(p, cmsAT_END, clut());
  cmsPipelineInsertStage(p, cmsAT_END, curves(1.8));
  return p;
}

static int writeV4(const char* dir, const char* name, cmsColorSpaceSignature pcs) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  cmsHPROFILE h = cmsCreateProfilePlaceholder(NULL);
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigRgbData);
  cmsSetPCS(h, pcs);
  cmsPipeline* a = aToB();
  cmsPipeline* b = bToA();
  int ok = cmsWriteTag(h, cmsSigAToB0Tag, a) && cmsWriteTag(h, cmsSigBToA0Tag, b) &&
           cmsWriteTag(h, cmsSigPreview0Tag, b) && cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipelineFree(a);
  cmsPipelineFree(b);
  ok = ok && cmsSaveProfileToFile(h, path);
  cmsCloseProfile(h);
  return ok;
}

static int writeLink(const char* dir, const char* name, cmsHPROFILE out, cmsUInt32Number outFormat) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_16, out, outFormat, INTENT_PERCEPTUAL, 0);
  int ok = 0;
  if (t) {
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
    ok = link && cmsSaveProfileToFile(link, path);
    if (link) cmsCloseProfile(link);
    cmsDeleteTransform(t);
  }
  cmsCloseProfile(srgb);
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_test_profiles <folder>\n");
    return 2;
  }
  cmsHPROFILE lab = cmsCreateLab4Profile(NULL);
  cmsHPROFILE xyz = cmsCreateXYZProfile();
  int ok = writeV4(argv[1], "v4-rgb-lab-ab.icc", cmsSigLabData) && writeV4(argv[1], "v4-rgb-xyz-ab.icc", cmsSigXYZData) &&
           writeLink(argv[1], "link-srgb-to-lab.icc", lab, TYPE_Lab_16) &&
           writeLink(argv[1], "link-srgb-to-xyz.icc", xyz, TYPE_XYZ_16);
  cmsCloseProfile(lab);
  cmsCloseProfile(xyz);
  return ok ? 0 : 1;
}
