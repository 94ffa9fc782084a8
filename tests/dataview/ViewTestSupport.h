#pragma once
// What the image window's tests share: a classic style with fixed scroll
// bars, and a picture whose shifts show.

#include "gpu/GpuTestSupport.h"

#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"

#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>

namespace ViewTest {

// Fusion with 15-pixel scroll bars.
class ClassicTestStyle : public QProxyStyle {
public:
    ClassicTestStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric m, const QStyleOption* o = nullptr, const QWidget* w = nullptr) const override
    {
        return m == PM_ScrollBarExtent ? 15 : QProxyStyle::pixelMetric(m, o, w);
    }
};

// A picture with a diagonal gradient and a grid, so that shifts show.
inline std::unique_ptr<Vorla::DataStorage::DataPyramid> testImage(Vorla::ISize size, int tint)
{
    using namespace Vorla;
    auto p = std::make_unique<DataStorage::DataPyramid>(0x1Cu, DataStorage::ChannelType_UInt8, size,
                                                        CMM::cProfile::ptr_t());
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Red, size.rect(),
                         [=](int x, int y) { return uint8_t((x % 50 == 0 || y % 50 == 0) ? 255 : (x / 3) & 255); });
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Green, size.rect(), [=](int, int y) { return uint8_t((y / 3) & 255); });
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Blue, size.rect(), [=](int, int) { return uint8_t(tint); });
    p->emitUpdated();
    return p;
}

} // namespace ViewTest
