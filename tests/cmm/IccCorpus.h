#pragma once
// Real ICC profiles from Debian packages, fetched at test time into the
// build tree. Tests skip with a clear message when they cannot be fetched.

#include "support/TestData.h"
#include <QDirIterator>
#include <QStringList>

#include <cstdlib>

namespace CmmTest {

inline QString iccCorpusDir() { return QStringLiteral(CALMORA_BUILD_DIR "/test-data/icc"); }

// The profiles of some packages fetched into a folder (the default set when
// no package is named); empty when nothing could be fetched.
inline QStringList fetchIccProfiles(const QString& dir, const QStringList& packages = {}) {
  std::vector<std::string> names;
  for (const QString& p : packages) names.push_back(p.toStdString());
  if (!testdata::fetch("tests/cmm/fetch_icc_profiles.sh", dir.toStdString(), names)) return {};
  QStringList files;
  QDirIterator it(dir, {"*.icc", "*.icm", "*.ICC", "*.ICM"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

inline QStringList iccCorpus() { return fetchIccProfiles(iccCorpusDir()); }

// Profiles that image applications ship (a larger download, kept apart from
// the corpus that every profile test walks).
inline QString appIccCorpusDir() { return QStringLiteral(CALMORA_BUILD_DIR "/test-data/icc-apps"); }

inline QStringList appIccCorpus() {
  return fetchIccProfiles(appIccCorpusDir(), {"krita-data", "digikam-data", "rawtherapee-data"});
}

#define CMM_REQUIRE_CORPUS(files)                                                                        \
  if ((files).isEmpty())                                                                                 \
  SKIP_WITHOUT_DATA() << "no ICC test profiles: apt-get download of icc-profiles-free, colord-data, "           \
                  "libgs-common and scribus-data failed"

} // namespace CmmTest
