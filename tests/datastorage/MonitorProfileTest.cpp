// Monitor profiles under Xvfb: the root window's "_ICC_PROFILE" property,
// the "Profiles/Screen0" override and the "*sRGB" fallback. Each case sets
// the property on its own X server before the manager's first call.

#include "support/TestData.h"
#include "datastorage/ProfileManager.h"

#include "ProfileTestSupport.h"
#include "cmm/IccCorpus.h"
#include "support/LogCapture.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"
#include "platform/X11RootWindow.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

#include <cstdlib>

using namespace Vorla::DataStorage;
using Vorla::CMM::cProfile;

namespace {

// A Qt application object keeps referring to argc and argv for its whole life, so they have static
// storage here and outlast each test's application.
int g_argc = 1;
char g_arg0[] = "datastorage_monitor_profiles";
char* g_argv[] = {g_arg0, nullptr};

QString scratch(const QString& name)
{
  return QString::fromStdString(TestSupport::inTestRoot(name.toStdString()));
}

class MonitorProfile : public ::testing::Test {
protected:
  // The X server forgets the root window's properties when its last client
  // goes, so the test's own connection stays open for the whole case.
  void SetUp() override { root = std::make_unique<Vorla::Platform::X11RootWindow>(); }
  // The application goes while the test's own X connection is still open, so that connection is
  // the last to close and the root window keeps its properties until then.
  void TearDown() override
  {
    app.reset();
    root.reset();
  }

  // Reading the property back checks only its length. A failed ASSERT here returns from this
  // helper alone: the failure is recorded, but the calling test runs on.
  void setRootProperty(const QByteArray& bytes)
  {
    ASSERT_TRUE(root->isOpen()) << "no X display";
    ASSERT_TRUE(root->write("_ICC_PROFILE", std::vector<uint8_t>(bytes.begin(), bytes.end())));
    std::vector<uint8_t> back;
    ASSERT_TRUE(root->read("_ICC_PROFILE", back));
    ASSERT_EQ(back.size(), std::size_t(bytes.size()));
  }
  // Call this after the root property is set and before the first use of the manager. The
  // environment variable has to be in place before the constructor runs.
  void start()
  {
    // Warnings of the default category are not admitted without a rule.
    qputenv("VORLA_LOG_RULES", "default=warning");
    app = std::make_unique<VorlaApplication>(g_argc, g_argv, Vorla::Product::name());
  }

  std::unique_ptr<Vorla::Platform::X11RootWindow> root;
  std::unique_ptr<VorlaApplication> app;
};

TEST_F(MonitorProfile, RootWindowPropertyIsTheScreenProfile)
{
  CmmTest::iccCorpus();
  const QString path = CmmTest::iccCorpusDir() + QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    SKIP_WITHOUT_DATA() << "colord's AdobeRGB1998.icc could not be fetched";
  setRootProperty(file.readAll());
  start();

  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  cProfile::ptr_t screen = m->profile("*SCREEN0");
  ASSERT_TRUE(screen);
  // The reference is loaded from the file whose bytes went into the property, so equal display
  // names tie the screen profile to that property.
  cProfile reference;
  ASSERT_TRUE(reference.loadFromFile(path));
  EXPECT_EQ(screen->displayName(), reference.displayName());
  // The screen profile must be an object of its own, which rules out the sRGB fallback.
  EXPECT_NE(screen, m->profile("*sRGB"));
  // One display: other screen numbers show through the first.
  EXPECT_EQ(m->profile("*SCREEN3"), screen);

  QWidget widget;
  widget.show();
  EXPECT_EQ(m->screenProfileName(&widget), "*SCREEN0");

  // A new reading is a new object: one ProfileChanged for the display.
  int changes = 0;
  QObject::connect(m, &cManagerCMM_Profile::ProfileChanged, [&](cProfile::ptr_t, cProfile::ptr_t) { ++changes; });
  m->NotifyDisplayChanged();
  EXPECT_EQ(changes, 1);
  // The variable still refers to the object from before the notification, so inequality means that
  // the manager now hands out another one, even though the property's bytes are unchanged.
  EXPECT_NE(m->profile("*SCREEN0"), screen);
}

TEST_F(MonitorProfile, UnreadablePropertyFallsBackToSRGBWithAWarning)
{
  // 300 bytes are longer than the 128-byte ICC header, but they hold 'x' where the header needs
  // its 'acsp' signature.
  setRootProperty(QByteArray(300, 'x'));
  start();
  // The capture starts before the manager's first call, so that warnings raised while the profiles
  // are first loaded are caught too.
  TestSupport::LogCapture warnings("default");
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->profile("*SCREEN0"), m->profile("*sRGB"));
  bool named = false;
  for (const auto& msg : warnings.messages())
    named |= msg.type == QtWarningMsg && msg.text == QStringLiteral("Error load profile: '_ICC_PROFILE' for screen: 0");
  EXPECT_TRUE(named);
}

TEST_F(MonitorProfile, NoPropertyGivesSRGB)
{
  ASSERT_TRUE(root->isOpen());
  // The property is written and then removed, so remove() has something to delete and the case
  // starts from a known absence.
  setRootProperty(QByteArray(10, 'x'));
  ASSERT_TRUE(root->remove("_ICC_PROFILE"));
  std::vector<uint8_t> none;
  EXPECT_FALSE(root->read("_ICC_PROFILE", none));
  start();
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->profile("*SCREEN0"), m->profile("*sRGB"));
  // The same fallback again replaces nothing.
  int changes = 0;
  QObject::connect(m, &cManagerCMM_Profile::ProfileChanged, [&](cProfile::ptr_t, cProfile::ptr_t) { ++changes; });
  m->NotifyDisplayChanged();
  EXPECT_EQ(changes, 0);
}

TEST_F(MonitorProfile, SettingOverridesTheProperty)
{
  // The property is present but unreadable, so the name expected below can come only from the
  // setting.
  setRootProperty(QByteArray(300, 'x'));
  const QString path = scratch(QStringLiteral("screen.icc"));
  ASSERT_TRUE(ProfileTest::writeFile(path, ProfileTest::grayProfileBytes("Screen Override")));
  start();
  // The setting needs a running application, and it is stored before the manager's first call so
  // that the first load already sees it.
  app->settings(QStringLiteral("Profiles")).setValue(QStringLiteral("Screen0"), path);
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  cProfile::ptr_t screen = m->profile("*SCREEN0");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->displayName(), "Screen Override");
}

TEST_F(MonitorProfile, UnreadableOverrideNamesItsPath)
{
  // The file is not created here, so loading the override fails.
  const QString path = scratch(QStringLiteral("absent.icc"));
  start();
  app->settings(QStringLiteral("Profiles")).setValue(QStringLiteral("Screen0"), path);
  TestSupport::LogCapture warnings("default");
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->profile("*SCREEN0"), m->profile("*sRGB"));
  // The message has the same form as for a bad property, with the file's path in place of the
  // property's name.
  EXPECT_TRUE(warnings.contains(QStringLiteral("Error load profile: '%1' for screen: 0").arg(path)));
}

} // namespace
