/*
 * Resolves a request's open options against the defaults, searches the list for an equal entry,
 * and on a miss builds a transform and appends it. Profile replacement walks the same list: an
 * affected entry is rebuilt behind its shared pointer or emptied in place, and a closing Cleanup
 * removes the emptied ones. profileMutex must be recursive, because methods that hold it call
 * Cleanup, which locks it again. XFormChanged is emitted with the mutex held. New settings alter
 * only later requests; cached entries keep the values they were built with.
 */
#include "datastorage/XFormManager.h"

#include "datastorage/ProfileManager.h"
#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"

#include <QMutexLocker>

#include <atomic>

namespace Vorla {
namespace DataStorage {

using CMM::cProfile;
using CMM::cXForm;

namespace {

// Transform flag bits that the settings switch.
constexpr int32_t FlagUseBBC = cXForm::UseBBC;
constexpr int32_t FlagPreserveBlackK = cXForm::PreserveBlackK;
constexpr int32_t FlagPreserveBlackPlane = cXForm::PreserveBlackPlane;
constexpr int32_t FlagNoPrecalc = cXForm::NoPrecalc;
constexpr int32_t FlagPrecalcHigh = cXForm::PrecalcHigh;

// More entries than this make a miss try to drop unused ones first.
constexpr std::size_t SoftCacheLimit = 50;

cXForm::ptr_t engineBuilder(const cProfile::ptr_t& source, CMMFormat sourceFormat, const cProfile::ptr_t& target,
                            CMMFormat targetFormat, int32_t intent, int32_t flags, const cProfile::ptr_t& proof,
                            int32_t proofIntent)
{
  return cXForm::CreateTransform(source.get(), sourceFormat, target.get(), targetFormat, uint32_t(intent),
                                 uint32_t(flags), proof.get(), uint32_t(proofIntent));
}

// One builder serves every manager; it is atomic because setBuilder swaps it without taking
// profileMutex.
std::atomic<cManagerCMM_XForm::Builder> g_builder{&engineBuilder};

// A transform without a pixel function counts as a failed build, just like null.
bool isValid(const cXForm::ptr_t& t) { return t && t->hasPixelFunction(); }

} // namespace

cManagerCMM_XForm::cManagerCMM_XForm() = default;

cManagerCMM_XForm::~cManagerCMM_XForm() = default;

cManagerCMM_XForm::Builder cManagerCMM_XForm::setBuilder(Builder builder)
{
  return g_builder.exchange(builder ? builder : &engineBuilder);
}

cXForm::ptr_t cManagerCMM_XForm::build(const CacheEntry& key) const
{
  // Only two-profile entries are ever made here.
  if (key.profiles.size() != 2 || !key.profiles[0] || !key.profiles[1])
    return nullptr;
  return g_builder.load()(key.profiles[0], key.sourceFormat, key.profiles[1], key.targetFormat, key.intent,
                          key.flags, key.proofProfile, key.proofIntent);
}

cXForm::ptr_t cManagerCMM_XForm::xform(const cProfile::ptr_t& source, CMMFormat sourceFormat,
                                       const cProfile::ptr_t& target, CMMFormat targetFormat,
                                       const Options& options)
{
  QMutexLocker lock(&profileMutex);

  // The key holds resolved values plus a bit for each option left open. With a default intent of
  // 0, an explicit 0 and an open -1 build alike but make two entries.
  CacheEntry key;
  key.profiles = {source, target};
  key.sourceFormat = sourceFormat;
  key.targetFormat = targetFormat;
  if (options.intent == -1) {
    key.intent = defIntent;
    key.defaultsMask |= DefaultIntent;
  } else {
    key.intent = options.intent;
  }
  if (options.flags == -1) {
    key.flags = defFlags;
    key.defaultsMask |= DefaultFlags;
  } else {
    key.flags = options.flags;
  }
  if (!options.proofProfile) {
    key.proofProfile = defProofProfile;
    key.defaultsMask |= DefaultProofProfile;
  } else {
    key.proofProfile = options.proofProfile;
  }
  if (options.proofIntent == -1) {
    key.proofIntent = defProofIntent;
    key.defaultsMask |= DefaultProofIntent;
  } else {
    key.proofIntent = options.proofIntent;
  }

  for (const CacheEntry& e : cache) {
    if (e.sourceFormat == key.sourceFormat && e.targetFormat == key.targetFormat && e.intent == key.intent &&
        e.flags == key.flags && e.proofProfile == key.proofProfile && e.proofIntent == key.proofIntent &&
        e.defaultsMask == key.defaultsMask && e.profiles == key.profiles)
      return e.transform;
  }

  cXForm::ptr_t made = build(key);
  if (!isValid(made))
    return nullptr;
  // Tested before the new entry goes in, so a miss at 51 entries is the first to clean up.
  // Transforms held elsewhere stay, so the list can still grow past the limit.
  if (cache.size() > SoftCacheLimit)
    Cleanup();
  key.transform = made;
  cache.push_back(std::move(key));
  return made;
}

void cManagerCMM_XForm::Cleanup()
{
  QMutexLocker lock(&profileMutex);
  // Entries with a null transform are left behind too, which is how those emptied by dropEntry
  // leave the list.
  std::vector<CacheEntry> kept;
  kept.reserve(cache.size());
  for (CacheEntry& e : cache) {
    // The cache's own reference plus at least one holder elsewhere.
    if (e.transform && e.transform->useCount() >= 2)
      kept.push_back(std::move(e));
  }
  // The entries left behind in the old list release their transforms here.
  cache.swap(kept);
}

void cManagerCMM_XForm::ProfileChanged(cProfile::ptr_t rNewProfile, cProfile::ptr_t rOldProfile)
{
  QMutexLocker lock(&profileMutex);
  // By index: a slot connected directly to XFormChanged may add entries.
  for (std::size_t i = 0; i < cache.size(); ++i)
    rebuildEntry(i, rNewProfile, rOldProfile);
  // Removal waits until the loop is over, because erasing during it would shift the indices still
  // to be visited.
  Cleanup();
}

// Empties the entry but keeps it in the list, so the caller's indices stay valid. The local
// reference keeps the old transform alive while the signal is emitted.
void cManagerCMM_XForm::dropEntry(std::size_t index)
{
  cXForm::ptr_t previous = std::move(cache[index].transform);
  cache[index].transform.reset();
  emit XFormChanged(cXForm::ptr_t(), previous);
}

void cManagerCMM_XForm::rebuildEntry(std::size_t index, const cProfile::ptr_t& next, const cProfile::ptr_t& old)
{
  if (!cache[index].transform)
    return;
  // Without a new profile every entry that still has a transform is dropped, whether or not it
  // used the old one.
  if (!next) {
    dropEntry(index);
    return;
  }
  // A null old profile must stop here, or it would compare equal to the empty proof profile of
  // entries that have none.
  if (!old)
    return;

  const bool compatible = next->colorSpace == old->colorSpace && next->deviceClass == old->deviceClass;
  // One profile can be both source and target, so the loop below does not stop at the first match:
  // replacing A by B turns {A, A} into {B, B}.
  std::vector<cProfile::ptr_t> list = cache[index].profiles;
  cProfile::ptr_t proof = cache[index].proofProfile;
  bool uses = false;
  for (cProfile::ptr_t& p : list) {
    if (p == old) {
      uses = true;
      p = compatible ? next : cProfile::ptr_t();
    }
  }
  if (proof == old) {
    uses = true;
    proof = compatible ? next : cProfile::ptr_t();
  }
  if (!uses)
    return;
  if (!compatible) {
    dropEntry(index);
    return;
  }

  CacheEntry& entry = cache[index];
  // Stored before the build, which reads the profiles from the entry. Intent and flags stay as
  // first resolved, even if the defaults have changed since.
  entry.profiles = std::move(list);
  entry.proofProfile = std::move(proof);
  cXForm::ptr_t rebuilt = build(entry);
  if (!isValid(rebuilt)) {
    dropEntry(index);
    return;
  }
  // Holders of the cached pointer convert with the new content from their
  // next run on; a run that already took the old content finishes with it.
  cXForm::ptr_t shared = entry.transform;
  shared->exchangeContent(rebuilt->content());
  // Both arguments are the same pointer, since only its content changed. A slot may add entries
  // and reallocate the list, so the entry reference must not be used after this.
  emit XFormChanged(shared, shared);
}

std::vector<cManagerCMM_XForm::CacheEntry> cManagerCMM_XForm::entries() const
{
  QMutexLocker lock(&profileMutex);
  return cache;
}

std::size_t cManagerCMM_XForm::size() const
{
  QMutexLocker lock(&profileMutex);
  return cache.size();
}

void cManagerCMM_XForm::loadSettings()
{
  VorlaApplication* app = VorlaApplication::instance();
  if (!app)
    return;
  loadSettings(app->settings(QStringLiteral("Profiles/XFrom")));
}

void cManagerCMM_XForm::loadSettings(const SettingsGroupRO& xfrom)
{
  QMutexLocker lock(&profileMutex);

  const QVariant intent = xfrom.value(QStringLiteral("Intent"));
  if (intent.isValid()) {
    // The position in this list is the intent's number: "icSaturation" gives 2. Other text leaves
    // defIntent unchanged.
    static const char* const names[] = {"icPerceptual", "icRelativeColorimetric", "icSaturation",
                                        "icAbsoluteColorimetric"};
    const QByteArray text = intent.toString().toUtf8();
    for (int i = 0; i < 4; ++i)
      if (text == names[i])
        defIntent = i;
  }

  const QVariant bbc = xfrom.value(QStringLiteral("UseBBC"));
  if (bbc.isValid())
    defFlags = bbc.toBool() ? (defFlags | FlagUseBBC) : (defFlags & ~FlagUseBBC);

  const QVariant black = xfrom.value(QStringLiteral("PreserveBlack"));
  if (black.isValid()) {
    // Both bits are cleared first, so at most one is set afterwards. Text that is no number, or
    // the two flags combined, leaves both off.
    defFlags &= ~(FlagPreserveBlackK | FlagPreserveBlackPlane);
    bool ok = false;
    const uint v = black.toUInt(&ok);
    if (ok && (v == uint(FlagPreserveBlackK) || v == uint(FlagPreserveBlackPlane)))
      defFlags |= int32_t(v);
  }

  const QVariant precalc = xfrom.value(QStringLiteral("Precalc"));
  if (precalc.isValid()) {
    // As with black preservation, a value that matches neither flag leaves both bits off.
    defFlags &= ~(FlagNoPrecalc | FlagPrecalcHigh);
    bool ok = false;
    const uint v = precalc.toUInt(&ok);
    if (ok && (v == uint(FlagNoPrecalc) || v == uint(FlagPrecalcHigh)))
      defFlags |= int32_t(v);
  }
}

} // namespace DataStorage
} // namespace Vorla
