#pragma once
// The process's cache of colour transforms, owned by the profile manager.
//
// A request names two profiles (by object), two format codes and options;
// options left open (-1, or a null proof profile) take the defaults read from
// "Profiles/XFrom", and which ones were left open is part of the key. Cached
// transforms are shared; when the profile manager replaces a profile, every
// cached transform that used it is rebuilt in place (holders of the pointer
// convert with the new profile from their next run on) or, when the new
// profile is of another space or class, dropped from the cache.

#include "cmm/CMMFormat.h"
#include "datastorage/CmmMetaTypes.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vorla {

class SettingsGroupRO;

namespace DataStorage {

// A request's options; -1 (null for the profile) takes the default.
struct XFormOptions {
  int32_t intent = -1;
  int32_t flags = -1;
  CMM::cProfile::ptr_t proofProfile;
  int32_t proofIntent = -1;
};

class cManagerCMM_XForm : public QObject {
  Q_OBJECT
public:
  using Options = XFormOptions;

  enum DefaultsMask : int32_t {
    DefaultIntent = 1,
    DefaultFlags = 2,
    DefaultProofProfile = 4,
    DefaultProofIntent = 8,
  };

  struct CacheEntry {
    CMM::cXForm::ptr_t transform;
    // Source first.
    std::vector<CMM::cProfile::ptr_t> profiles;
    CMMFormat sourceFormat = 0;
    CMMFormat targetFormat = 0;
    int32_t intent = 0;
    int32_t flags = 0;
    CMM::cProfile::ptr_t proofProfile;
    int32_t proofIntent = 0;
    int32_t defaultsMask = 0;
  };

  // Builds one transform; the result may be null or invalid.
  using Builder = CMM::cXForm::ptr_t (*)(const CMM::cProfile::ptr_t& source, CMMFormat sourceFormat,
                                         const CMM::cProfile::ptr_t& target, CMMFormat targetFormat,
                                         int32_t intent, int32_t flags, const CMM::cProfile::ptr_t& proof,
                                         int32_t proofIntent);

  cManagerCMM_XForm();
  ~cManagerCMM_XForm() override;

  // The cached or a new transform; null when none can be built. Neither
  // profile may be null.
  CMM::cXForm::ptr_t xform(const CMM::cProfile::ptr_t& source, CMMFormat sourceFormat,
                           const CMM::cProfile::ptr_t& target, CMMFormat targetFormat,
                           const Options& options = Options());

  // Default options from the application's "Profiles/XFrom".
  void loadSettings();
  void loadSettings(const SettingsGroupRO& xfrom);

  int32_t defaultIntent() const { return defIntent; }
  int32_t defaultFlags() const { return defFlags; }
  int32_t defaultProofIntent() const { return defProofIntent; }

  // A copy of the cache, in order (its transform references count as holders
  // while the copy lives).
  std::vector<CacheEntry> entries() const;
  std::size_t size() const;

  // Replaces how transforms are built (tests); null restores the engine's
  // own. Returns the one it replaces.
  static Builder setBuilder(Builder builder);

public slots:
  // Drops the entries whose transform nobody but the cache holds.
  void Cleanup();
  void ProfileChanged(Vorla::CMM::cProfile::ptr_t rNewProfile, Vorla::CMM::cProfile::ptr_t rOldProfile);

signals:
  void XFormChanged(Vorla::CMM::cXForm::ptr_t rNewXForm, Vorla::CMM::cXForm::ptr_t rOldXForm);

private:
  CMM::cXForm::ptr_t build(const CacheEntry& key) const;
  void rebuildEntry(std::size_t index, const CMM::cProfile::ptr_t& next, const CMM::cProfile::ptr_t& old);
  void dropEntry(std::size_t index);

  std::vector<CacheEntry> cache;
  int32_t defIntent = 0;
  int32_t defFlags = CMM::cXForm::UseBBC;
  CMM::cProfile::ptr_t defProofProfile;
  int32_t defProofIntent = CMM::cXForm::icAbsoluteColorimetric;
};

} // namespace DataStorage
} // namespace Vorla
