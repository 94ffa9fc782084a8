// The monitor profiles: for each active display, the profile that the
// display's colour management marks as current, registered as "*SCREEN<n>".
//
// On X11 the current profile of display n is the root-window property
// "_ICC_PROFILE" (n = 0) or "_ICC_PROFILE_<n>". A setting "Profiles/Screen<n>"
// naming a profile file takes its place. A display without either, or whose
// profile cannot be read, shows through "*sRGB".

#include "datastorage/ProfileManager.h"

#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"
#include "platform/X11RootWindow.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace Vorla {
namespace DataStorage {

using CMM::cProfile;

namespace {

constexpr int MaxDisplays = 16;

void warnUnreadable(int screen, const QString& source)
{
  qWarning().noquote() << QStringLiteral("Error load profile: '%2' for screen: %1").arg(screen).arg(source);
}

} // namespace

void cManagerCMM_Profile::refreshScreenProfiles()
{
  QMutexLocker lock(&profileMutex);
  // Only a real X display has active displays; the offscreen platform has none.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
      QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  const int count = std::min<int>(QGuiApplication::screens().size(), MaxDisplays);
  if (count <= 0)
    return;

  VorlaApplication* app = VorlaApplication::instance();
  std::unique_ptr<Platform::X11RootWindow> root;
  for (int i = 0; i < count; ++i) {
    cProfile::ptr_t current;
    const QString overridePath =
        app ? app->settings(QStringLiteral("Profiles")).value(QStringLiteral("Screen%1").arg(i)).toString()
            : QString();
    if (!overridePath.isEmpty()) {
      cProfile::ptr_t p(new cProfile);
      if (p->loadFromFile(overridePath))
        current = p;
      else
        warnUnreadable(i, overridePath);
    } else {
      if (!root)
        root = std::make_unique<Platform::X11RootWindow>();
      const std::string property = i == 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(i);
      std::vector<uint8_t> bytes;
      if (root->read(property, bytes) && !bytes.empty()) {
        cProfile::ptr_t p(new cProfile);
        if (bytes.size() <= 0x7FFFFFFFu && p->loadFromMemory(bytes.data(), int32_t(bytes.size())))
          current = p;
        else
          warnUnreadable(i, QString::fromStdString(property));
      }
    }
    if (!current)
      current = profile(factoryProfileName(ColorSpace_RGB));
    addProfile(QStringLiteral("*SCREEN%1").arg(i), current);
  }
}

} // namespace DataStorage
} // namespace Vorla
