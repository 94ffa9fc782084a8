/*
 * Builds a window, its GPU widget and a viewport before each test, and takes them down in a fixed
 * order afterwards. One size, which a derived fixture may override, sets both the window and the
 * viewport rectangle. Tests pass their pyramids to keep(), which takes ownership and answers a
 * plain pointer for connecting.
 */
#pragma once
// A shown window whose GPU widget holds one fast viewport covering it, with
// the pyramids the test connects. Tear-down disconnects everything before
// the pyramids go.

#include "GpuTestSupport.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/OGL.h"
#include "gpu/TextureGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace GpuTest {

class ViewportFixture : public ::testing::Test {
protected:
    virtual QSize windowSize() const { return QSize(320, 240); }

    void SetUp() override
    {
        window = std::make_unique<GpuWindow>(windowSize());
        ASSERT_TRUE(window->show());
        gpu = window->gpu();
        vp = std::make_unique<Vorla::GPU::FastViewport>();
        vp->SetGPUWidget(gpu);
        vp->SetViewportRect(Vorla::IRect(0, 0, windowSize().width(), windowSize().height()));
        vp->show();
    }

    void TearDown() override
    {
        QObject::disconnect(gpu, nullptr, nullptr, nullptr);
        Vorla::GPU::FastViewport::setClockForTesting(nullptr);
        Vorla::GPU::cTextureGrid::setClockForTesting(nullptr);
        if (vp) {
            vp->DisconnectAll();
            vp.reset();
        }
        // The cache belongs to the context, so it is cleared with that context current and before
        // window.reset(), since gpu was obtained from the window.
        if (gpu->MakeCurrent()) {
            gpu->Context()->monotoneCache.Clear();
            gpu->DoneCurrent();
        }
        window.reset();
    }

    Vorla::DataStorage::DataPyramid* keep(std::unique_ptr<Vorla::DataStorage::DataPyramid> p)
    {
        pyramids.push_back(std::move(p));
        return pyramids.back().get();
    }

    // Members are destroyed in reverse order, so being declared first keeps the pyramids alive
    // longer than the viewport and the window.
    std::vector<std::unique_ptr<Vorla::DataStorage::DataPyramid>> pyramids;
    std::unique_ptr<GpuWindow> window;
    Vorla::GPU::GPUWidget* gpu = nullptr;
    std::unique_ptr<Vorla::GPU::FastViewport> vp;
};

} // namespace GpuTest
