/*
 * Keeps the pointer through which the record's callbacks find the running session, and turns a
 * session's options and source image into the filter record the plug-in receives. The source, mask
 * flag, title and plug-in name must be in the session before initRecord reads them. Optional
 * services follow the options: one that is switched off leaves a null pointer. The record points
 * into the session and at statics here, so the session must stay in place while the plug-in uses
 * it.
 */
#include "host/HostSession.h"

#include "host/HostHandles.h"
#include "host/HostSuites.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

// Not owned. It is null outside a run, and the callbacks test for that.
Session* running = nullptr;

// Opaque words the record points at; plug-ins only test them for presence.
int32 platformWord = 0;
uint8 pluginRefWord = 0;
uint8 hostVersion10Block[64] = {};

// Larger images are reported as 32767 in the 16-bit fields; their true size goes into the big
// document block.
int16 clamp16(int v) { return int16(std::clamp(v, -32768, 32767)); }

// 16.16 fixed point, rounded: 1.0 becomes 65536 and 0.5 becomes 32768.
Fixed toFixed(double v) { return Fixed(std::lround(v * 65536.0)); }

}  // namespace

Session* currentSession() { return running; }
void setCurrentSession(Session* session) { running = session; }

void initRecord(Session& s)
{
    const HostImage& image = s.source;
    const Options& o = s.options;
    FilterRecord& r = s.record;
    // Must come first: fields not set below are then zero or null, which includes the request
    // rectangles and the parameters handle.
    std::memset(&r, 0, sizeof r);

    const int16 w16 = clamp16(image.width), h16 = clamp16(image.height);
    // Points are given vertical first, so height comes before width here and in the other points.
    r.imageSize = PIPoint{h16, w16};
    r.planes = int16(image.planes());
    r.filterRect = PIRect{0, 0, h16, w16};
    r.background = PIRGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    r.foreground = PIRGBColor{0, 0, 0};
    r.maxSpace = 1 << 30;
    r.bufferSpace = 1 << 30;
    r.abortProc = abortProc();
    r.progressProc = progressProc();
    r.inLoPlane = r.outLoPlane = 0;
    // A high plane below the low one makes an empty range until the plug-in chooses its planes.
    r.inHiPlane = r.outHiPlane = -1;
    r.haveMask = s.haveMask ? 1 : 0;
    // Background and foreground in the document's own mode (white and black).
    const bool ink = image.model == ColorModel::CMYK;
    // CMYK counts ink, so white is 0 there and 255 in the other models.
    std::memset(r.backColor, ink ? 0 : 255, 4);
    std::memset(r.foreColor, ink ? 255 : 0, 4);
    r.hostSig = o.hostSig;
    // A mode of 0 or more in the options overrides the one derived from the image.
    r.imageMode = int16(o.mode >= 0 ? o.mode : image.imageMode());
    r.imageHRes = toFixed(image.xResolution);
    r.imageVRes = toFixed(image.yResolution);
    r.floatCoord = PIPoint{clamp16(o.floatV), clamp16(o.floatH)};
    r.wholeSize = PIPoint{h16, w16};
    r.monitor = PlugInMonitor{toFixed(2.2), toFixed(0.64), toFixed(0.33), toFixed(0.30), toFixed(0.60),
                              toFixed(0.15), toFixed(0.06), toFixed(0.3127), toFixed(0.3290), 0};
    r.platformData = &platformWord;
    r.bufferProcs = bufferProcs();
    r.resourceProcs = o.resources ? resourceProcs() : nullptr;
    r.handleProcs = o.handles ? handleProcs() : nullptr;
    // An image with alpha gives 4, or 5 with a selection; one without gives 1 or 2.
    r.filterCase = int16(image.alpha ? (s.haveMask ? 5 : 4) : (s.haveMask ? 2 : 1));
    r.advanceState = o.advanceState ? advanceStateProc() : nullptr;
    r.getPropertyObsolete = o.getPropertyObsolete ? getPropertyProc() : nullptr;
    r.inputRate = r.maskRate = toFixed(1.0);
    r.colorServices = o.colorServices ? colorServicesProc() : nullptr;

    const int16 colour = int16(image.colorPlanes());
    const int16 transparency = image.alpha ? 1 : 0;
    // The colour planes are counted either as layer planes or as non-layer planes, depending on
    // alpha, with the other group at 0. An RGB image with alpha has 3, 0 and one transparency
    // plane.
    r.inLayerPlanes = r.outLayerPlanes = r.absLayerPlanes = image.alpha ? colour : 0;
    r.inNonLayerPlanes = r.outNonLayerPlanes = r.absNonLayerPlanes = image.alpha ? 0 : colour;
    r.inTransparencyMask = r.outTransparencyMask = r.absTransparencyMask = transparency;

    r.propertyProcs = o.propertyProcs ? propertyProcs() : nullptr;
    r.inTileHeight = r.inTileWidth = r.outTileHeight = r.outTileWidth = kHostTileSide;
    r.absTileHeight = r.absTileWidth = r.maskTileHeight = r.maskTileWidth = kHostTileSide;
    r.errorString = s.hostErrorText;
    r.channelPortProcs = o.ports ? channelPortProcs() : nullptr;
    buildDocumentInfo(s);
    r.documentInfo = o.docInfo ? &s.documentInfo : nullptr;
    r.plugInRef = &pluginRefWord;
    SuiteSettings suites;
    suites.failAcquire = o.failAcquire;
    suites.failCalls = o.failSuiteCalls;
    suites.pluginName = s.pluginName;
    suites.documentTitle = s.title;
    // Taken from the record, so plugInRef has to be set before this line; the UI hooks later
    // compare against it.
    suites.pluginRef = r.plugInRef;
    r.sSPBasic = o.spBasic ? basicSuite(suites) : nullptr;
    r.depth = image.depth;
    if (!image.icc.empty()) {
        // runHost disposes this handle after the run.
        r.iCCprofileData = newHandle(image.icc);
        r.iCCprofileSize = int32(image.icc.size());
    }
    r.canUseICCProfiles = 1;

    BigDocumentStruct& big = s.big;
    std::memset(&big, 0, sizeof big);
    big.imageSize32 = VPoint{image.height, image.width};
    big.filterRect32 = VRect{0, 0, image.height, image.width};
    big.floatCoord32 = VPoint{o.floatV, o.floatH};
    big.wholeSize32 = VPoint{image.height, image.width};
    // The block is filled in either case; without the option the plug-in sees only the clamped
    // 16-bit sizes.
    r.bigDocumentData = o.bigDoc ? &big : nullptr;
    r.hostVersion10Data = o.ps10 ? hostVersion10Block : nullptr;

    // Only the version and the procedures are set here; runHost fills in the play and record
    // settings and the descriptor.
    PIDescriptorParameters& d = s.descriptorParameters;
    d.descriptorParametersVersion = kCurrentDescriptorParametersVersion;
    d.readDescriptorProcs = readDescriptorProcs();
    d.writeDescriptorProcs = writeDescriptorProcs();
    r.descriptorParameters = o.descriptors ? &d : nullptr;
}

}  // namespace host
