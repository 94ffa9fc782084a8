// Every real profile of the test corpus loads.
#include "cmm/Profile.h"
#include "IccCorpus.h"

#include <gtest/gtest.h>

using namespace Vorla::CMM;

namespace {

// Loads each corpus file into a fresh profile and counts those that end up with tags, so a load
// that reports success but yields nothing still fails.
TEST(ProfileCorpus, EveryProfileLoads) {
  const QStringList files = CmmTest::iccCorpus();
  CMM_REQUIRE_CORPUS(files);
  int loaded = 0;
  for (const QString& f : files) {
    cProfile::ptr_t p(new cProfile);
    EXPECT_TRUE(p->loadFromFile(f)) << f.toStdString();
    loaded += p->tags.empty() ? 0 : 1;
  }
  EXPECT_EQ(loaded, files.size());
  RecordProperty("profiles", int(files.size()));
}

} // namespace
