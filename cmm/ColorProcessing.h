#pragma once
// Colour processors: apply one transform to a run of pixels.

#include "cmm/PixelPacking.h"
#include "cmm/XForm.h"
#include "kernel/RefCounted.h"

#include <cstdint>

namespace Vorla {
namespace CMM {

// Abstract, reference-counted processing. After the reference count it holds
// a raw transform pointer (set by the engine's own processing, which keeps
// its transform alive itself) and then an owning transform reference (set by
// the converters). The two format codes are read from the raw transform when
// it is set, else from the owning one.
class cProcessing : public RefCounted<MultiThreadedLocks> {
public:
  using ptr_t = RefPtr<cProcessing>;

  ~cProcessing() override = default;
  // Converts count pixels (nothing for count ≤ 0). Safe to call from several
  // threads at once over different buffers.
  virtual void process(const void* source, void* destination, int32_t count) const = 0;

  const cXForm* xform() const { return transform ? transform : owner.get(); }
  CMMFormat inputFormat() const { return xform() ? xform()->inputFormat() : 0; }
  CMMFormat outputFormat() const { return xform() ? xform()->outputFormat() : 0; }

protected:
  cProcessing(cXForm* raw, cXForm::ptr_t owning) : transform(raw), owner(std::move(owning)) {}

  cXForm* transform = nullptr;
  cXForm::ptr_t owner;
};

// The engine's own processing with run-time pack and unpack routines.
class cInternalProcessing : public cProcessing, public tDynamicConvPair {
public:
  // The transform is not owned: the caller keeps it alive for the
  // processing's whole life.
  cInternalProcessing(cXForm* transform, CMMFormat input, CMMFormat output);
  // The same with an owning reference.
  cInternalProcessing(cXForm::ptr_t transform, CMMFormat input, CMMFormat output);

  void process(const void* source, void* destination, int32_t count) const override;
};

} // namespace CMM
} // namespace Vorla
