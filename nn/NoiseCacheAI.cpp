/*
 * Runs a denoise model over an image one tile at a time and merges the answers into one result
 * plane. RunNN copies the tile and its surroundings into m_input, fills what lies outside the
 * image by reflection, runs the model through ManagerCore, clamps the output and blends its centre
 * with what result already holds. The four work buffers are members reused from tile to tile, so
 * one cache can run only one tile at a time. A failed tile returns false and leaves result as it
 * was.
 */
#include "nn/NoiseCacheAI.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

#include "datastorage/ChannelId.h"
#include "datastorage/ChannelType.h"
#include "datastorage/PlaneTransfer.h"
#include "kernel/VorlaApplication.h"
#include "nn/Convert.h"
#include "nn/Decrypt.h"
#include "nn/Framework.h"
#include "nn/ModelManager.h"
#include "platform/Alert.h"

namespace Vorla {

using DataStorage::PixelFormat;
using DataStorage::PixelPlane;

namespace {

constexpr int kPixel = 3; // floats per pixel

void logTempPathOnce()
{
    // mirrorBorder comes here for every tile; the flag keeps it to one log line per process, even
    // with several caches running.
    static std::once_flag once;
    std::call_once(once, [] {
        qWarning() << "Temp path =" << QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    });
}

// A message box needs a program with a GUI on a real display; elsewhere
// (tests, no display) the alert sink takes the text without blocking.
bool canShowMessageBox(VorlaApplication* app)
{
    if (!app)
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Reflection with the edge sample repeated: 0, 1, .., n-1, n-1, .., 0, 0, ..
inline int reflect(int k, int n)
{
    // The pattern repeats every 2n steps: for n = 3, k = 0..6 gives 0, 1, 2, 2, 1, 0, 0. Needs n >
    // 0, which mirrorBorder checks first.
    const int m = k % (2 * n);
    return m < n ? m : 2 * n - 1 - m;
}

} // namespace

PixelFormat NoiseCacheAI::bgrFloat()
{
    const DataStorage::ChannelId ids[] = {4, 3, 2};
    return PixelFormat(ids, 3, DataStorage::ChannelType_Float);
}

NoiseCacheAI::NoiseCacheAI() = default;

NoiseCacheAI::NoiseCacheAI(ISize size, NN::ModelType type, int32_t tileSize, int32_t overlap, int32_t gridFlag)
    : SmartCache(size.width, size.height, tileSize, overlap, gridFlag),
      result(bgrFloat(), size, CMM::cProfile::ptr_t()),
      m_modelType(type)
{
}

void NoiseCacheAI::makeBuffers()
{
    // m_input stands for all four buffers, which are made together. They are sized for the largest
    // region RunNN accepts, so 1024-pixel tiles give s = 1152, and smaller regions use only the
    // front part.
    if (!m_input.empty())
        return;
    const size_t s = static_cast<size_t>(tileSize()) + 2 * MirrorSize;
    const size_t t = static_cast<size_t>(tileSize());
    m_input.assign(s * s * kPixel, 0.0f);
    m_output.assign(s * s * kPixel, 0.0f);
    m_tile.assign(t * t * kPixel, 0.0f);
    m_sum.assign(t * t * kPixel, 0.0f);
}

NoiseCacheAI::~NoiseCacheAI()
{
    // A pass still running reads the buffers; they go only after it ended.
    stopAndWait();
}

void NoiseCacheAI::swap(NoiseCacheAI& other) noexcept
{
    if (this == &other)
        return;
    // Exchanges the SmartCache part. The lines below cover this class's own fields; a field added
    // to the class must be added here too, or it stays behind with the wrong image.
    swapState(other);
    result.swap(other.result);
    std::swap(m_modelType, other.m_modelType);
    m_input.swap(other.m_input);
    m_output.swap(other.m_output);
    m_tile.swap(other.m_tile);
    m_sum.swap(other.m_sum);
}

void NoiseCacheAI::mirrorBorder(float* buffer, int32_t width, int32_t height, int32_t left, int32_t top,
                                int32_t right, int32_t bottom)
{
    logTempPathOnce();
    const int nc = width - left - right;
    const int nr = height - top - bottom;
    // With no valid pixels there is nothing to reflect, and reflect would divide by zero.
    if (nc <= 0 || nr <= 0)
        return;
    const size_t rowFloats = static_cast<size_t>(width) * kPixel;
    auto rowPtr = [&](int y) { return buffer + static_cast<size_t>(y) * rowFloats; };

    // k counts outwards from the edge of the valid block: k = 0 copies row top into row top - 1,
    // and k = 1 copies row top + 1 into row top - 2.
    for (int k = 0; k < top; ++k)
        std::copy_n(rowPtr(top + reflect(k, nr)) + left * kPixel, nc * kPixel, rowPtr(top - 1 - k) + left * kPixel);
    for (int k = 0; k < bottom; ++k)
        std::copy_n(rowPtr(top + nr - 1 - reflect(k, nr)) + left * kPixel, nc * kPixel,
                    rowPtr(top + nr + k) + left * kPixel);

    // Runs over the full height, including the pad rows just filled, which is how the corners get
    // their values. Doing this before the row passes would leave the corners unset.
    for (int y = 0; y < height; ++y) {
        float* row = rowPtr(y);
        for (int k = 0; k < left; ++k)
            std::copy_n(row + (left + reflect(k, nc)) * kPixel, kPixel, row + (left - 1 - k) * kPixel);
        for (int k = 0; k < right; ++k)
            std::copy_n(row + (left + nc - 1 - reflect(k, nc)) * kPixel, kPixel, row + (left + nc + k) * kPixel);
    }
}

void NoiseCacheAI::reportRunFailure(const std::string& text, QString* errorText)
{
    qCritical("NN::ManagerCore::instance()->run() failed: %s\n", text.c_str());
    // A caller that takes the text gets no dialog or alert; it has to show the failure itself.
    if (errorText) {
        *errorText = QStringLiteral("run_nn failed (%1)").arg(QString::fromStdString(text));
        return;
    }
    const QString title = QCoreApplication::translate("ErrorNN", "ERROR");
    // Models sealed with another build's key are no engine fault: the user
    // is told which key does not match.
    const QString message = NN::isModelKeyMismatch(text)
        ? QString::fromStdString(text)
        : QCoreApplication::translate(
              "ErrorNN", "Probably, one of the third - party programs interferes with the operation of the neural network.");
    // The cast gives null when the running application is of another class or there is none, and
    // the text then goes to the alert sink.
    auto* app = qobject_cast<VorlaApplication*>(QCoreApplication::instance());
    if (canShowMessageBox(app))
        app->show_dialog(title, message, QMessageBox::Ok, QMessageBox::Critical);
    else
        Platform::showAlert(title.toStdString(), message.toStdString(), "Ok");
}

bool NoiseCacheAI::RunNN(const PixelPlane& source, TileInfo& tile, int32_t column, int32_t row, QString* errorText)
{
    const ISize srcSize = source.planeSize();
    qDebug("NoiseCacheAI::RunNN, src [%dx%d] tile %d:%d nn[%d,%d,%d,%d] set[%d,%d,%d,%d]\n", srcSize.width,
           srcSize.height, column, row, tile.tile.x0, tile.tile.y0, tile.tile.x1, tile.tile.y1, tile.set.x0,
           tile.set.y0, tile.set.x1, tile.set.y1);

    const int T = tileSize();
    // The model region: the tile and its border, sides rounded up to 16.
    const int left = tile.tile.x0 - MirrorSize, top = tile.tile.y0 - MirrorSize;
    // A 1024-pixel tile gives 1024 + 128 = 1152, already a multiple of 16; a 1000-pixel one gives
    // 1128, which grows to 1136. Only the right and bottom sides move, so the tile stays
    // MirrorSize pixels in from the region's top left.
    int right = tile.tile.x1 + MirrorSize, bottom = tile.tile.y1 + MirrorSize;
    if ((right - left) % 16)
        right += 16 - (right - left) % 16;
    if ((bottom - top) % 16)
        bottom += 16 - (bottom - top) % 16;
    // Guards the buffers, which hold at most T + 2 * MirrorSize pixels a side. A full tile passes
    // only when T is itself a multiple of 16, since rounding would otherwise push it over.
    if (right - left > T + 2 * MirrorSize || bottom - top > T + 2 * MirrorSize) {
        qCritical("NoiseCacheAI::RunNN(), mr size %dx%d, TileSize = %d, MirrorSize = %d\n", right - left,
                  bottom - top, T, MirrorSize);
        return false;
    }
    // The tensor is square, so the shorter side is stretched to the longer one; S can't exceed the
    // limit just checked.
    const int S = std::max(right - left, bottom - top);
    makeBuffers();
    right = left + S;
    bottom = top + S;

    // The part of the region that lies inside the image. For a tile at the origin left is -64 and
    // valid.x0 is 0, so the first 64 columns of the buffer are left for mirrorBorder.
    const IRect valid(std::max(left, 0), std::max(top, 0), std::min(right, srcSize.width),
                      std::min(bottom, srcSize.height));
    const PixelFormat format = bgrFloat();
    const unsigned inStride = static_cast<unsigned>(S) * kPixel * sizeof(float);
    if (!valid.isEmpty()) {
        // Places the valid block at its own offset within the region, so that the pads around it
        // have exactly the widths passed to mirrorBorder.
        float* at = m_input.data() + (static_cast<size_t>(valid.y0 - top) * S + (valid.x0 - left)) * kPixel;
        DataStorage::tGetData<PixelPlane>(source, valid, at, inStride, format);
        mirrorBorder(m_input.data(), S, S, valid.x0 - left, valid.y0 - top, right - valid.x1, bottom - valid.y1);
    }

    const unsigned tileStride = static_cast<unsigned>(T) * kPixel * sizeof(float);
    // Loads what earlier tiles left in this tile's area, so that blendTile merges with it; the
    // same area is written back at the end.
    DataStorage::tGetData<PixelPlane>(result, tile.set, m_sum.data(), tileStride, format);

    const NN::TensorInfo info{NN::DataType::Float32, {1, S, S, 3}};
    NN::RunResult outcome;
    try {
        // The mode is chosen anew for each tile. An exception from here or from the run is turned
        // into the text alternative, so both kinds of failure take the one path below.
        const NN::RunMode mode = NN::gpuUsable(NN::frameworkApi()) ? NN::RunMode::GPU : NN::RunMode::CPU;
        NN::Tensor input(info, m_input.data());
        outcome = NN::ManagerCore::instance().run(mode, NN::modelName(m_modelType), &input, 1);
    } catch (const std::exception& e) {
        outcome = std::string(e.what());
    }
    if (outcome.index() == 0) {
        reportRunFailure(std::get<0>(outcome), errorText);
        return false;
    }
    // A cache being destroyed drops a late result without touching anything.
    if (!isAlive())
        return false;

    const std::vector<NN::Tensor>& outputs = std::get<1>(outcome);
    if (outputs.empty()) {
        reportRunFailure("the model gave no output", errorText);
        return false;
    }
    try {
        NN::convert_n_to(outputs[0], m_output.data(), info);
    } catch (const std::exception& e) {
        reportRunFailure(e.what(), errorText);
        return false;
    }

    // Covers the S x S pixels in use, not the whole buffer. A sample of 1.2 becomes 1 and one of
    // -0.1 becomes 0.
    const size_t count = static_cast<size_t>(S) * S * kPixel;
    for (size_t i = 0; i < count; ++i) {
        const float v = m_output[i];
        m_output[i] = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN gives 0
    }
    // Skips the border on the top and left and packs the rows to T pixels: with S = 1152 and T =
    // 1024, rows and columns 64..1087 are kept.
    for (int y = 0; y < T; ++y)
        std::copy_n(m_output.data() + (static_cast<size_t>(y + MirrorSize) * S + MirrorSize) * kPixel, T * kPixel,
                    m_tile.data() + static_cast<size_t>(y) * T * kPixel);

    // Only now is result changed: the blend works in m_sum, and the plane gets it in one write
    // once nothing before it has failed.
    blendTile(m_tile.data(), m_sum.data(), tile, column, row);
    DataStorage::tSetData<PixelPlane>(result, tile.set, m_sum.data(), tileStride, format);
    return true;
}

} // namespace Vorla
