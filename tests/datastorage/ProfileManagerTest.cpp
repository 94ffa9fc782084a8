// The profile register. The manager is process-wide and reads its files and
// settings once, so every case runs in its own process (ctest runs each case
// alone) and prepares files and settings before the first instance() call.

#include "datastorage/ProfileManager.h"

#include "ProfileTestSupport.h"
#include "cmm/ColorMath.h"
#include "cmm/ColorProcessing.h"
#include "support/LogCapture.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/XFormManager.h"
#include "kernel/Locations.h"
#include "kernel/Product.h"
#include "kernel/SettingsXML.h"
#include "kernel/VorlaApplication.h"
#include "platform/Alert.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <set>
#include <cstdlib>
#include <thread>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;

namespace {

// Qt keeps references to argc and argv for as long as the application object lives, so both have
// static storage.
int g_argc = 1;
char g_arg0[] = "datastorage_profile_manager";
char* g_argv[] = {g_arg0, nullptr};

QString userProfileDir()
{
  return Locations::dirs(Dir::UserPresets).first() + QStringLiteral("/Profiles");
}

QString scratch(const QString& name)
{
  return QString::fromStdString(TestSupport::inTestRoot(name.toStdString()));
}

// SetUp makes the application but leaves the manager alone: a test first writes its files and
// settings and then calls instance() itself.
class ProfileManager : public ::testing::Test {
protected:
  void SetUp() override { app = std::make_unique<VorlaApplication>(g_argc, g_argv, Vorla::Product::name()); }
  void TearDown() override { app.reset(); }

  void setting(const QString& group, const QString& key, const QVariant& value)
  {
    app->settings(group).setValue(key, value);
  }

  std::unique_ptr<VorlaApplication> app;
};

TEST_F(ProfileManager, BuiltinsUserFolderAndProfileList)
{
  const QString userFile = userProfileDir() + QStringLiteral("/mine.icc");
  ASSERT_TRUE(ProfileTest::writeFile(userFile, ProfileTest::grayProfileBytes("Mine Gray")));
  ASSERT_TRUE(ProfileTest::writeFile(userProfileDir() + QStringLiteral("/broken.icc"), "not a profile"));
  const QString listed = scratch(QStringLiteral("elsewhere/listed.icc"));
  ASSERT_TRUE(ProfileTest::writeFile(listed, ProfileTest::grayProfileBytes("Listed Gray", 1.8)));
  {
    // The inner block writes the list and lets go of it before the manager opens the same file.
    Vorla::SettingsXML list(userProfileDir() + QStringLiteral("/external.db"), false);
    list.setValue(QStringLiteral("profiles/b"), listed);
    list.setValue(QStringLiteral("profiles/a"), scratch(QStringLiteral("missing.icc")));
    list.sync();
  }

  // Capturing starts before the first instance() call because the folder is read during that call.
  TestSupport::LogCapture log("lib.cmm");
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  EXPECT_EQ(m, cManagerCMM_Profile::instance());

  struct Builtin {
    const char* name;
    uint32_t space;
    const char* description;
  };
  const Builtin builtins[] = {
      {"*XYZ", 0, nullptr},
      {"*sRGB", Vorla::CMM::iccSig("RGB "), nullptr},
      {"*CMYK", Vorla::CMM::iccSig("CMYK"), nullptr},
      {"*Lab", Vorla::CMM::iccSig("Lab "), nullptr},
      {"*LabD65", Vorla::CMM::iccSig("Lab "), nullptr},
      {"*Gray_1.8", Vorla::CMM::iccSig("GRAY"), "Gray Gamma 1.8"},
      {"*Gray_2.2", Vorla::CMM::iccSig("GRAY"), "Gray Gamma 2.2"},
  };
  for (const Builtin& b : builtins) {
    cProfile::ptr_t p = m->profile(QString::fromLatin1(b.name));
    ASSERT_TRUE(p) << b.name;
    if (b.space) {
      EXPECT_EQ(p->colorSpace, b.space) << b.name;
    }
    if (b.description) {
      EXPECT_EQ(p->displayName(), QString::fromLatin1(b.description));
    }
  }
  // The two Lab built-ins differ by their white.
  EXPECT_NE(m->profile("*Lab")->mediaWhite.Z, m->profile("*LabD65")->mediaWhite.Z);

  EXPECT_TRUE(m->hasProfile("+Mine Gray"));
  EXPECT_EQ(m->sourcePath("+Mine Gray"), userFile);
  EXPECT_TRUE(m->hasProfile(":Listed Gray"));
  EXPECT_EQ(m->sourcePath(":Listed Gray"), listed);
  // Names are sorted by character code: '*' (0x2A) comes before '+' (0x2B) and ':' (0x3A), and
  // upper-case letters before lower-case ones, which puts "*sRGB" after "*XYZ".
  const QStringList expected{"*CMYK",   "*Gray_1.8", "*Gray_2.2", "*Lab", "*LabD65",
                             "*XYZ",    "*sRGB",     "+Mine Gray", ":Listed Gray"};
  EXPECT_EQ(m->profileNames(), expected);
  // The unreadable file of the folder is reported and skipped; the missing
  // listed file is skipped silently.
  EXPECT_TRUE(log.contains(QStringLiteral("broken.icc")));
  EXPECT_FALSE(log.contains(QStringLiteral("missing.icc")));
  // No display on this platform: no monitor profile.
  EXPECT_FALSE(m->hasProfile("*SCREEN0"));
}

// Follows a name through the lookup rules: empty names fail silently, a screen number without an
// entry falls back to "*SCREEN0", '~' searches by display name, and a plain name must match a key.
TEST_F(ProfileManager, Lookups)
{
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  TestSupport::LogCapture log("lib.cmm");

  EXPECT_FALSE(m->profile(QString()));
  EXPECT_FALSE(m->profile(QStringLiteral("")));
  EXPECT_FALSE(m->hasProfile(QString()));
  EXPECT_TRUE(log.messages().empty());

  // Without a display there is no "*SCREEN0", so every screen name fails.
  EXPECT_FALSE(m->profile("*SCREEN0"));
  EXPECT_FALSE(m->profile("*SCREEN3"));
  ASSERT_EQ(log.criticals().size(), 2);
  for (const QString& line : log.criticals()) {
    EXPECT_TRUE(line.startsWith(QStringLiteral("Profile: ")));
    EXPECT_TRUE(line.contains(QStringLiteral("\"*SCREEN0\"")));
    EXPECT_TRUE(line.endsWith(QStringLiteral("not found\n")));
  }

  cProfile::ptr_t screen = cProfile::createSRGB();
  m->addProfile("*SCREEN0", screen);
  EXPECT_EQ(m->profile("*SCREEN3"), screen);
  EXPECT_EQ(m->profile("*SCREEN12"), screen);
  EXPECT_EQ(m->profile("*SCREEN0"), screen);

  // '~': the ':' form first, then '*' and '-' entries by display name in
  // name order ('*' sorts before '-'); '+' entries are not searched.
  auto named = [](const char* description) {
    cProfile::ptr_t p = cProfile::createGray(nullptr, nullptr);
    p->setText(Vorla::CMM::iccSig("desc"), QString::fromLatin1(description));
    return p;
  };
  // Two entries share one display name so that only the key order can decide: "*Z" wins over "-A"
  // although it is added later.
  cProfile::ptr_t dashed = named("Shared"), starred = named("Shared"), plus = named("Plus only");
  cProfile::ptr_t listed = named("whatever");
  m->addProfile("-A", dashed);
  m->addProfile("*Z", starred);
  m->addProfile("+P", plus);
  EXPECT_EQ(m->profile("~Shared"), starred);
  // The display name of this entry is "whatever", so the hit below proves that '~' tries the key
  // ":Shared" first and does not compare descriptions there.
  m->addProfile(":Shared", listed);
  EXPECT_EQ(m->profile("~Shared"), listed);
  EXPECT_EQ(m->profile("~Gray Gamma 2.2"), m->profile("*Gray_2.2"));

  // A failed '~' search writes no message, unlike a failed lookup by key, so a caller can probe
  // for a description without filling the log.
  const int before = log.criticals().size();
  EXPECT_FALSE(m->profile("~Plus only"));
  EXPECT_FALSE(m->profile("~Nothing"));
  EXPECT_EQ(log.criticals().size(), before);

  EXPECT_FALSE(m->profile("Unknown name"));
  ASSERT_EQ(log.criticals().size(), before + 1);
  EXPECT_EQ(log.criticals().last(), QStringLiteral("Profile:  \"Unknown name\" not found\n"));
}

// Mixes usable settings with ones that must be passed over. A bad entry leaves the default in
// place instead of clearing it: "*Nowhere" is no profile, so CMYK stays "*CMYK", and its unknown
// action word counts as 0.
TEST_F(ProfileManager, WorkingProfilesFromSettings)
{
  // Indexed shares its working profile with RGB, so this setting shows up for both, and
  // "ConvertToWorking" becomes 1.
  setting("Profiles/Working/ColorSpace_Indexed", "Key", "*Lab");
  setting("Profiles/Working/ColorSpace_Indexed", "Action", "ConvertToWorking");
  // The LAB working profile does not follow this setting and stays "*LabD65"; the Unknown entry is
  // ignored likewise.
  setting("Profiles/Working/ColorSpace_LAB", "Key", "*XYZ");
  setting("Profiles/Working/ColorSpace_Unknown", "Key", "*XYZ");
  setting("Profiles/Working/ColorSpace_Gray", "Key", "*Gray_1.8");
  setting("Profiles/Working/ColorSpace_CMYK", "Key", "*Nowhere");
  setting("Profiles/Working/ColorSpace_CMYK", "Action", "Whatever");
  // Group names are compared with case, so this entry must not override the "*Gray_1.8" set above.
  setting("Profiles/Working/colorspace_gray", "Key", "*XYZ");
  setting("Profiles/Working", "Ask", "Missing|MismatchesInGroup");
  setting("Profiles", "LastDir", "/some/where");

  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->defaultProfileName(ColorSpace_RGB), "*Lab");
  EXPECT_EQ(m->defaultProfileName(ColorSpace_Indexed), "*Lab");
  EXPECT_EQ(m->workingAction(ColorSpace_RGB), 1);
  EXPECT_EQ(m->defaultProfileName(ColorSpace_Gray), "*Gray_1.8");
  EXPECT_EQ(m->defaultProfileName(ColorSpace_CMYK), "*CMYK");
  EXPECT_EQ(m->workingAction(ColorSpace_CMYK), 0);
  EXPECT_EQ(m->defaultProfileName(ColorSpace_LAB), "*LabD65");
  EXPECT_TRUE(m->defaultProfileName(ColorSpace_Unknown).isNull());
  EXPECT_TRUE(m->defaultProfileName(ColorSpace_Count).isNull());
  EXPECT_EQ(m->askFlags(), 5);
  EXPECT_EQ(m->lastDirectory(), "/some/where");
}

// icSaturation is intent 2 in the ICC numbering. The flags come out as 4 | 8 = 12: the 8 goes in
// as it is, but the 7 of Precalc does not, since 7 | 8 would be 15.
TEST_F(ProfileManager, TransformOptionsComeFromTheXFromGroup)
{
  setting("Profiles/XFrom", "Intent", "icSaturation");
  setting("Profiles/XFrom", "PreserveBlack", 8);
  setting("Profiles/XFrom", "Precalc", 7);
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->xformManager()->defaultIntent(), 2);
  EXPECT_EQ(m->xformManager()->defaultFlags(), 4 | 8);
}

// One unknown token voids the whole value: "Missing" alone would give 1, but next to "Sometimes"
// the result is 0 and not a partial set.
TEST_F(ProfileManager, BadAskTokenGivesNoFlags)
{
  setting("Profiles/Working", "Ask", "Missing|Sometimes");
  ASSERT_TRUE(cManagerCMM_Profile::instance());
  EXPECT_EQ(cManagerCMM_Profile::instance()->askFlags(), 0);
}

// Tokens may come in any order and their values are or-ed: 1 for Missing, 2 for Mismatches, 4 for
// MismatchesInGroup. One trailing bar is accepted; an empty text, a lone bar, a second trailing
// bar, a space or a different case fails the parse.
TEST(MismatchFlags, Parse)
{
  const struct {
    const char* text;
    bool ok;
    int flags;
  } cases[] = {
      {"Missing", true, 1},
      {"Missing|MismatchesInGroup", true, 5},
      {"Mismatches|Missing|", true, 3},
      {"MismatchesInGroup|Mismatches|Missing", true, 7},
      {"", false, 0},
      {"|", false, 0},
      {"Missing||", false, 0},
      {"missing", false, 0},
      {"Missing| Mismatches", false, 0},
  };
  for (const auto& c : cases) {
    int flags = -1;
    EXPECT_EQ(parseMismatchFlags(QString::fromLatin1(c.text), flags), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(flags, c.flags) << c.text;
    }
  }
  EXPECT_EQ(parseColorSpace("ColorSpace_Indexed"), ColorSpace_Indexed);
  EXPECT_EQ(parseColorSpace("ColorSpace_rgb"), -1);
}

// The register key comes from the description, so two files with equal descriptions compete for
// one entry, and the source path decides whether an import replaces it.
TEST_F(ProfileManager, ImportReplacesOnlyForAnotherFile)
{
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  const QString first = scratch("one.icc"), second = scratch("two.icc");
  ASSERT_TRUE(ProfileTest::writeFile(first, ProfileTest::grayProfileBytes("Same Name")));
  ASSERT_TRUE(ProfileTest::writeFile(second, ProfileTest::grayProfileBytes("Same Name", 1.0)));

  std::vector<std::pair<cProfile::ptr_t, cProfile::ptr_t>> changes;
  // A lambda connected without a context object runs inside the emitting call, so the vector is up
  // to date as soon as importProfile() returns. The new profile comes first, the old one second.
  QObject::connect(m, &cManagerCMM_Profile::ProfileChanged,
                   [&](cProfile::ptr_t n, cProfile::ptr_t o) { changes.emplace_back(n, o); });

  EXPECT_EQ(m->importProfile(first, QLatin1Char(':')), ":Same Name");
  cProfile::ptr_t original = m->profile(":Same Name");
  // Importing the same path again returns the name but keeps the object, so pointers held
  // elsewhere stay current and no signal is sent.
  EXPECT_EQ(m->importProfile(first, QLatin1Char(':')), ":Same Name");
  EXPECT_EQ(m->profile(":Same Name"), original);
  EXPECT_TRUE(changes.empty());

  EXPECT_EQ(m->importProfile(second, QLatin1Char(':'), ColorSpace_Gray), ":Same Name");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].second, original);
  EXPECT_EQ(changes[0].first, m->profile(":Same Name"));
  EXPECT_NE(changes[0].first, original);
  EXPECT_EQ(m->sourcePath(":Same Name"), second);

  // addProfile emits only for another object.
  m->addProfile(":Same Name", changes[0].first);
  m->addProfile("*New", original);
  EXPECT_EQ(changes.size(), 1u);

  TestSupport::LogCapture log("lib.cmm");
  EXPECT_TRUE(m->importProfile(QString(), QLatin1Char('+')).isNull());
  EXPECT_TRUE(m->importProfile(scratch("absent.icc"), QLatin1Char('+')).isNull());
  ASSERT_EQ(log.criticals().size(), 2); // the reader's and "not found"
  EXPECT_TRUE(log.criticals().last().contains(QStringLiteral("absent.icc\" not found\n")));
}

TEST_F(ProfileManager, ImportOfAnotherModelIsRefusedWithAnAlert)
{
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  const QString path = scratch("gray.icc");
  ASSERT_TRUE(ProfileTest::writeFile(path, ProfileTest::grayProfileBytes("Gray One")));
  std::vector<Vorla::Platform::Alert> alerts;
  // The hook refers to the local vector, so it must be removed before the test ends.
  Vorla::Platform::setAlertCaptureHook([&](const Vorla::Platform::Alert& a) { alerts.push_back(a); });
  EXPECT_TRUE(m->importProfile(path, QLatin1Char('+'), ColorSpace_RGB).isNull());
  Vorla::Platform::setAlertCaptureHook(nullptr);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Import profile");
  EXPECT_EQ(alerts[0].text, "Incompatible profile color space");
  EXPECT_EQ(alerts[0].button, "Ok");
  EXPECT_FALSE(m->hasProfile("+Gray One"));
}

// The managers of a first call from a worker thread that then ends live on
// the main thread; a profile replaced from another thread reaches the
// transform cache through the main thread's event loop.
TEST_F(ProfileManager, FirstCallFromAnEndedWorkerThread)
{
  // The keyed builder has to be in place before xform() is called. Its transforms reveal their
  // pair as source model x 31 + target model: 1 and 1 give 32, 2 and 2 give 64.
  cManagerCMM_XForm::setBuilder(&ProfileTest::keyedBuilder);
  cManagerCMM_Profile* m = nullptr;
  std::thread worker([&] { m = cManagerCMM_Profile::instance(); });
  worker.join();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->thread(), app->thread());
  EXPECT_EQ(m->xformManager()->thread(), app->thread());
  // Monitor profiles wait for the first main-thread call; there are none here.
  EXPECT_EQ(cManagerCMM_Profile::instance(), m);

  cProfile::ptr_t a = cProfile::createSRGB(), b = cProfile::createSRGB();
  a->model = 1;
  b->model = 2;
  m->addProfile("*A", a);
  cXForm::ptr_t t = m->xformManager()->xform(a, FormatCode::RGB8, a, FormatCode::RGB8);
  ASSERT_TRUE(t);
  std::thread replacer([&] { m->addProfile("*A", b); });
  replacer.join();
  // Queued to the main thread: not yet rebuilt.
  EXPECT_EQ(ProfileTest::keyOfTransform(*t), ProfileTest::keyOf(*a, *a));
  QCoreApplication::processEvents();
  // The transform held in t is rebuilt in place, so a user that keeps the pointer gets the new
  // profile without asking for it again.
  EXPECT_EQ(ProfileTest::keyOfTransform(*t), ProfileTest::keyOf(*b, *b));
  cManagerCMM_XForm::setBuilder(nullptr);
}

// Conversions running on four threads through one held processing while the
// main thread replaces the profile again and again: each run's output is
// wholly the old or wholly the new transform's.
TEST_F(ProfileManager, ConversionsWhileTheProfileIsReplaced)
{
  cManagerCMM_XForm::setBuilder(&ProfileTest::keyedBuilder);
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  std::vector<cProfile::ptr_t> versions;
  for (uint32_t i = 0; i < 8; ++i) {
    versions.push_back(cProfile::createSRGB());
    // The models 100 to 107 with target 7 give the keys 3107, 3138 and so on up to 3324, all
    // different and within 16 bits, so a key names one version.
    versions.back()->model = 100 + i;
  }
  cProfile::ptr_t target = cProfile::createSRGB();
  target->model = 7;
  m->addProfile("*Changing", versions[0]);
  cXForm::ptr_t t = m->xformManager()->xform(versions[0], FormatCode::RGB16, target, FormatCode::RGB16);
  ASSERT_TRUE(t);
  Vorla::CMM::cProcessing::ptr_t processing(
      new Vorla::CMM::cInternalProcessing(t, FormatCode::RGB16, FormatCode::RGB16));

  std::set<uint16_t> allowed;
  for (const auto& v : versions)
    allowed.insert(ProfileTest::keyOf(*v, *target));

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, runs{0};
  std::vector<std::thread> converters;
  for (int n = 0; n < 4; ++n) {
    converters.emplace_back([&] {
      // The content xors its input with the key, so zeros at the input leave the bare key in all
      // 1536 outputs. A run that switched transforms halfway would show two different values.
      std::vector<uint16_t> in(3 * 512, 0), out(3 * 512);
      while (!stop.load()) {
        processing->process(in.data(), out.data(), 512);
        const uint16_t key = out[0];
        if (!allowed.count(key) || std::any_of(out.begin(), out.end(), [&](uint16_t v) { return v != key; }))
          ++bad;
        ++runs;
      }
    });
  }
  // At least 400 replacements, and on until the converters have run often
  // (a loaded machine may start them late).
  int round = 0;
  // Going round the versions from index 1, each step passes an object other than the registered
  // one and so is a real replacement. The bound of 400000 ends the loop if the converters hardly
  // run.
  while (++round < 400 || (runs.load() < 200 && round < 400000))
    m->addProfile("*Changing", versions[round % versions.size()]);
  stop = true;
  for (auto& c : converters)
    c.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GE(runs.load(), 200);
  // The failing loop test has raised round once more, hence round - 1: leaving at 400 means that
  // the last profile was index 399 % 8 = 7, with key 107 x 31 + 7 = 3324. No event loop runs
  // before this check, so a replacement made on the main thread must take effect directly.
  EXPECT_EQ(ProfileTest::keyOfTransform(*t),
            ProfileTest::keyOf(*versions[(round - 1) % versions.size()], *target));
  cManagerCMM_XForm::setBuilder(nullptr);
}

// After the exit-time destruction the manager is gone and instance() says so.
// (No application object: the register works without its settings.)
TEST(ProfileManagerExit, InstanceIsNullAfterDestruction)
{
  // The block runs in a child process. Code 42 means that instance() returned null after the
  // destruction, 1 that it did not, and 2 that the manager was not usable to begin with.
  EXPECT_EXIT(
      {
        // Handlers registered before the manager's run after it.
        std::atexit([] { std::_Exit(cManagerCMM_Profile::instance() == nullptr ? 42 : 1); });
        if (!cManagerCMM_Profile::instance() || !cManagerCMM_Profile::instance()->hasProfile("*sRGB"))
          std::_Exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(42), "");
}

} // namespace
