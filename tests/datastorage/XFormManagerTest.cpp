// The transform cache: keys, defaults, trimming and rebuilding on profile
// changes. Transforms come from a test builder whose result names the two
// profiles it was built from (their model fields are markers).

#include "datastorage/XFormManager.h"

#include "ProfileTestSupport.h"
#include "datastorage/FormatCodes.h"
#include "kernel/SettingsGroup.h"
#include "kernel/SettingsMap.h"

#include <gtest/gtest.h>

#include <QVariant>

using namespace Vorla::DataStorage;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;

namespace {

// Makes a profile whose model field carries the marker, by which the test builder's keys tell
// profiles apart. The marker is written last so that it holds for both ways of creating the
// profile.
cProfile::ptr_t marked(uint32_t marker, bool gray = false)
{
  cProfile::ptr_t p = gray ? cProfile::createGray(nullptr, nullptr) : cProfile::createSRGB();
  if (!p) {
    // A gray profile needs a curve; fall back to a bare profile of that space.
    p = new cProfile;
    // A bare profile needs both fields filled in, because ProfileChanged() goes by space and class
    // when it decides between rebuilding an entry and dropping it.
    p->colorSpace = gray ? 0x47524159u : 0x52474220u;
    p->deviceClass = 0x6D6E7472u;
  }
  p->model = marker;
  return p;
}

// Puts the counting test builder in place for the length of one test. The builder and its count do
// not belong to a single cache object, so SetUp() remembers the previous builder and zeroes the
// count, and TearDown() restores the builder. The cache member is new, and so empty, in each test.
class XFormCache : public ::testing::Test {
protected:
  void SetUp() override
  {
    previous = cManagerCMM_XForm::setBuilder(&ProfileTest::keyedBuilder);
    ProfileTest::buildCount() = 0;
  }
  void TearDown() override { cManagerCMM_XForm::setBuilder(previous); }

  cManagerCMM_XForm::Builder previous = nullptr;
  cManagerCMM_XForm cache;
};

// A repeated request must return the cached object without a second build, while a change in one
// part of the key makes a separate entry.
TEST_F(XFormCache, SameKeySameObjectAndDefaultsMaskSplitsEntries)
{
  auto a = marked(1), b = marked(2);
  cXForm::ptr_t t1 = cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8);
  cXForm::ptr_t t2 = cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8);
  ASSERT_TRUE(t1);
  EXPECT_EQ(t1.get(), t2.get());
  EXPECT_EQ(ProfileTest::buildCount(), 1);
  EXPECT_EQ(ProfileTest::keyOfTransform(*t1), ProfileTest::keyOf(*a, *b));

  // The default intent given explicitly is another key.
  XFormOptions explicitIntent;
  explicitIntent.intent = cache.defaultIntent();
  cXForm::ptr_t t3 = cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8, explicitIntent);
  ASSERT_TRUE(t3);
  EXPECT_NE(t3.get(), t1.get());
  ASSERT_EQ(cache.size(), 2u);
  const auto entries = cache.entries();
  // Set bits in the mask mark options that were left to the defaults. With nothing given it is 15;
  // giving the intent clears bit 0 and leaves 14. Both intents resolve to the same number, so the
  // mask alone keeps the two entries apart.
  EXPECT_EQ(entries[0].defaultsMask, 15);
  EXPECT_EQ(entries[1].defaultsMask, 14);
  EXPECT_EQ(entries[0].intent, entries[1].intent);
  EXPECT_EQ(entries[0].flags, 4);
  EXPECT_EQ(entries[0].proofIntent, 3);

  // Formats, profile order and options are all part of the key.
  EXPECT_NE(cache.xform(a, FormatCode::RGB8, b, FormatCode::RGBA8).get(), t1.get());
  EXPECT_NE(cache.xform(b, FormatCode::RGB8, a, FormatCode::RGB8).get(), t1.get());
  XFormOptions proof;
  proof.proofProfile = marked(3);
  EXPECT_NE(cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8, proof).get(), t1.get());
  // The two entries from above, plus one each for the changed format, the swapped profiles and the
  // proof profile.
  EXPECT_EQ(cache.size(), 5u);
}

// A build that yields an invalid transform gives the caller null and leaves no entry, so the
// failure is not remembered. The final count of 3 is one good build plus two failed attempts.
TEST_F(XFormCache, InvalidTransformIsNeitherReturnedNorCached)
{
  auto a = marked(1), bad = marked(ProfileTest::InvalidMarker);
  cXForm::ptr_t kept = cache.xform(a, FormatCode::RGB8, a, FormatCode::RGB8);
  EXPECT_FALSE(cache.xform(a, FormatCode::RGB8, bad, FormatCode::RGB8));
  EXPECT_EQ(cache.size(), 1u);
  // A second request tries again.
  EXPECT_FALSE(cache.xform(a, FormatCode::RGB8, bad, FormatCode::RGB8));
  EXPECT_EQ(ProfileTest::buildCount(), 3);
}

// Trimming happens on a miss once the cache has grown past fifty entries, and it may remove only
// transforms that nobody outside the cache still references. The limit therefore gives way when
// all of them are in use.
TEST_F(XFormCache, MissBeyondFiftyEntriesDropsOnlyUnheldOnes)
{
  auto target = marked(1000);
  std::vector<cProfile::ptr_t> sources;
  std::vector<cXForm::ptr_t> held;
  for (uint32_t i = 0; i < 51; ++i) {
    sources.push_back(marked(i));
    held.push_back(cache.xform(sources.back(), FormatCode::RGB8, target, FormatCode::RGB8));
    ASSERT_TRUE(held.back());
    EXPECT_EQ(held.back()->useCount(), 2); // ours and the cache's
  }
  // All held elsewhere: the cache grows past its soft limit.
  auto extra = marked(51);
  cXForm::ptr_t fiftySecond = cache.xform(extra, FormatCode::RGB8, target, FormatCode::RGB8);
  ASSERT_TRUE(fiftySecond);
  EXPECT_EQ(cache.size(), 52u);

  // Let go of every other one: the next miss removes those first.
  for (std::size_t i = 0; i < held.size(); i += 2)
    held[i].reset();
  auto another = marked(52);
  cXForm::ptr_t next = cache.xform(another, FormatCode::RGB8, target, FormatCode::RGB8);
  ASSERT_TRUE(next);
  // The even indices 0 to 50 are 26 entries, so 26 of the 52 remain and the new one makes 27.
  // Survivors keep their order: the entry of sources[1] moves to the front and the new one goes to
  // the back.
  EXPECT_EQ(cache.size(), 52u - 26u + 1u);
  const auto entries = cache.entries();
  EXPECT_EQ(entries.front().profiles[0], sources[1]);
  EXPECT_EQ(entries.back().transform, next);
  for (const auto& e : entries)
    EXPECT_NE(e.profiles[0], sources[0]);
}

// Cleanup() drops an entry when the cache owns the last reference to its transform. The result for
// c is discarded by the caller at once, so that entry goes first; the other stays until held is
// reset.
TEST_F(XFormCache, CleanupKeepsExactlyTheHeldEntries)
{
  auto a = marked(1), b = marked(2), c = marked(3);
  cXForm::ptr_t held = cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8);
  cache.xform(a, FormatCode::RGB8, c, FormatCode::RGB8);
  cache.Cleanup();
  ASSERT_EQ(cache.size(), 1u);
  // The copy that entries() returns holds a reference while it lives; the
  // count seen by Cleanup is exact again afterwards.
  EXPECT_EQ(held->useCount(), 2);
  held.reset();
  cache.Cleanup();
  EXPECT_EQ(cache.size(), 0u);
}

// When the new profile has the same colour space and device class, the cXForm object stays and its
// content is exchanged, so holders get the new transform without asking again.
TEST_F(XFormCache, ReplacementOfSameSpaceAndClassRebuildsInPlace)
{
  auto a = marked(1), b = marked(2), unrelated = marked(9);
  cXForm::ptr_t t = cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8);
  cXForm::ptr_t other = cache.xform(unrelated, FormatCode::RGB8, unrelated, FormatCode::RGB8);
  // Taken before the change to show that a rebuild installs new content and does not write into
  // the old one, which a holder may still be using.
  const auto oldContent = t->content();

  std::vector<std::pair<cXForm*, cXForm*>> changes;
  QObject::connect(&cache, &cManagerCMM_XForm::XFormChanged,
                   [&](cXForm::ptr_t n, cXForm::ptr_t o) { changes.emplace_back(n.get(), o.get()); });

  auto b2 = marked(7);
  // The new profile comes first and the old one second. The signal uses the same order, and after
  // a rebuild in place both of its arguments are the same object.
  cache.ProfileChanged(b2, b);
  EXPECT_EQ(ProfileTest::keyOfTransform(*t), ProfileTest::keyOf(*a, *b2));
  EXPECT_EQ(ProfileTest::keyOf(*a, *b), static_cast<const ProfileTest::KeyedContent&>(*oldContent).key);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, t.get());
  EXPECT_EQ(changes[0].second, t.get());
  // The entry now names the new profile: a request with it hits.
  EXPECT_EQ(cache.xform(a, FormatCode::RGB8, b2, FormatCode::RGB8).get(), t.get());
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(ProfileTest::keyOfTransform(*other), ProfileTest::keyOf(*unrelated, *unrelated));
}

// A profile of another colour space cannot take over the old one's formats, so the affected
// entries are removed. Callers that still hold such a transform keep it with its old content.
TEST_F(XFormCache, ReplacementOfAnotherSpaceDropsAndHoldersKeepTheOldTransform)
{
  auto a = marked(1), b = marked(2), gray = marked(5, true);
  cXForm::ptr_t asSource = cache.xform(b, FormatCode::RGB8, a, FormatCode::RGB8);
  cXForm::ptr_t asTarget = cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8);
  cXForm::ptr_t untouched = cache.xform(a, FormatCode::RGB8, a, FormatCode::RGB8);

  // Raw pointers are recorded so that the list adds no references; stored ptr_t values would spoil
  // the use count of 1 checked below.
  std::vector<std::pair<cXForm*, cXForm*>> changes;
  QObject::connect(&cache, &cManagerCMM_XForm::XFormChanged,
                   [&](cXForm::ptr_t n, cXForm::ptr_t o) { changes.emplace_back(n.get(), o.get()); });
  cache.ProfileChanged(gray, b);

  // One signal arrives per dropped entry, in cache order, with null as the new transform. An entry
  // is affected whether b was its source or its target; the one from a to a is left alone.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], std::make_pair(static_cast<cXForm*>(nullptr), asSource.get()));
  EXPECT_EQ(changes[1], std::make_pair(static_cast<cXForm*>(nullptr), asTarget.get()));
  EXPECT_EQ(ProfileTest::keyOfTransform(*asSource), ProfileTest::keyOf(*b, *a));
  EXPECT_EQ(ProfileTest::keyOfTransform(*asTarget), ProfileTest::keyOf(*a, *b));
  EXPECT_EQ(asSource->useCount(), 1);
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.entries()[0].transform, untouched);

  // Another class of the same space is not compatible either.
  auto printer = marked(6);
  // This profile is made the same way as a, so the class is the only difference that matters. The
  // remaining entry uses a on both sides, hence the empty cache.
  printer->deviceClass = 0x70727472u; // 'prtr'
  cache.ProfileChanged(printer, a);
  EXPECT_EQ(cache.size(), 0u);
}

// Without a replacement the whole cache is emptied, including the entry for c, which does not use
// a at all. A transform held outside keeps its content.
TEST_F(XFormCache, NullNewProfileDropsEveryEntry)
{
  auto a = marked(1), b = marked(2), c = marked(3);
  cXForm::ptr_t t1 = cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8);
  cXForm::ptr_t t2 = cache.xform(c, FormatCode::RGB8, c, FormatCode::RGB8);
  cache.ProfileChanged(nullptr, a);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(ProfileTest::keyOfTransform(*t2), ProfileTest::keyOf(*c, *c));
}

TEST_F(XFormCache, FailedRebuildDropsTheEntry)
{
  auto a = marked(1), b = marked(2);
  cXForm::ptr_t t = cache.xform(a, FormatCode::RGB8, b, FormatCode::RGB8);
  // The invalid profile matches b in space and class, so a rebuild is attempted and fails. The
  // entry is removed, and t keeps its former content instead of receiving an invalid one.
  cache.ProfileChanged(marked(ProfileTest::InvalidMarker), b);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(ProfileTest::keyOfTransform(*t), ProfileTest::keyOf(*a, *b));
}

// "Profiles/XFrom" keys against the defaults {intent 0, flags UseBBC}.
TEST(XFormSettings, KeysApplyOnlyWithTheirExactValues)
{
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, QVariant>> keys;
    int intent;
    int flags;
  };
  // Only exact values count: Precalc 7 and PreserveBlack 24 change nothing, even though 24 is 8 |
  // 16. Text works like the typed value, as "false" and "128" show. The 4 in the flags is the
  // UseBBC default and stays unless that key turns it off.
  const Case cases[] = {
      {"none", {}, 0, 4},
      {"saturation intent with black preservation; an unknown precalculation value is ignored",
       {{"Intent", "icSaturation"}, {"PreserveBlack", 8}, {"Precalc", 7}},
       2,
       4 | 8},
      {"intent texts are case-sensitive", {{"Intent", "icsaturation"}}, 0, 4},
      {"absolute", {{"Intent", "icAbsoluteColorimetric"}}, 3, 4},
      {"UseBBC off", {{"UseBBC", false}}, 0, 0},
      {"UseBBC as stored text", {{"UseBBC", "false"}}, 0, 0},
      {"plane and dense grid", {{"PreserveBlack", 16}, {"Precalc", 256}}, 0, 4 | 16 | 256},
      {"no precalculation", {{"Precalc", "128"}}, 0, 4 | 128},
      {"other black value", {{"PreserveBlack", 24}}, 0, 4},
  };
  for (const Case& c : cases) {
    Vorla::SettingsMap store;
    for (const auto& kv : c.keys)
      store.setValue(QStringLiteral("Profiles/XFrom/") + kv.first, kv.second);
    // A new manager per case, so that no case starts from defaults another one has loaded.
    cManagerCMM_XForm manager;
    manager.loadSettings(Vorla::SettingsGroupRO(&store, QStringLiteral("Profiles/XFrom")));
    EXPECT_EQ(manager.defaultIntent(), c.intent) << c.name;
    EXPECT_EQ(manager.defaultFlags(), c.flags) << c.name;
  }
}

TEST(XFormSettings, PresentKeyClearsBitsBeforeSettingThem)
{
  Vorla::SettingsMap store;
  store.setValue(QStringLiteral("x/PreserveBlack"), 8);
  store.setValue(QStringLiteral("x/Precalc"), 256);
  cManagerCMM_XForm manager;
  manager.loadSettings(Vorla::SettingsGroupRO(&store, QStringLiteral("x")));
  ASSERT_EQ(manager.defaultFlags(), 4 | 8 | 256);
  // The second load goes into the same manager on purpose. 16 replaces 8 instead of being added to
  // it, and the unknown Precalc value 1 still clears 256 without setting a bit, which leaves 4 |
  // 16.
  store.setValue(QStringLiteral("x/PreserveBlack"), 16);
  store.setValue(QStringLiteral("x/Precalc"), 1);
  manager.loadSettings(Vorla::SettingsGroupRO(&store, QStringLiteral("x")));
  EXPECT_EQ(manager.defaultFlags(), 4 | 16);
}

} // namespace
