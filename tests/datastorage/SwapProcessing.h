#pragma once
// A colour processing for tests: converts between two RGB codes and swaps
// red and blue on the way (alpha travels unchanged), so that a converted
// pixel can be told from a copied one.

#include "cmm/ColorProcessing.h"
#include "cmm/XForm.h"
#include "datastorage/CompiledConverters.h"
#include "datastorage/RuntimeConverter.h"

#include <atomic>
#include <memory>

namespace SwapTest {

class SwapContent : public Vorla::CMM::cXFormContent {
public:
    SwapContent(CMMFormat in, CMMFormat out) : cXFormContent(in, out)
    {
        pixelFunction = static_cast<PixelFunction>(&SwapContent::run);
    }
    void run(const uint16_t* in, uint16_t* out) const
    {
        pixels.fetch_add(1, std::memory_order_relaxed);
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
    mutable std::atomic<long> pixels{0};
};

struct SwapProcessing {
    Vorla::CMM::cProcessing::ptr_t processing;
    std::shared_ptr<const SwapContent> content;
};

// The compiled converter of the pair when there is one, else the run-time one.
inline SwapProcessing makeSwapProcessing(CMMFormat in, CMMFormat out)
{
    auto content = std::make_shared<const SwapContent>(in, out);
    const Vorla::CMM::cXForm::ptr_t xform(new Vorla::CMM::cXForm(content));
    if (auto make = Vorla::DataStorage::compiledConverter(in, out))
        return {make(xform), content};
    return {Vorla::CMM::cProcessing::ptr_t(new Vorla::DataStorage::cDefCMMProcessing(xform)), content};
}

} // namespace SwapTest
