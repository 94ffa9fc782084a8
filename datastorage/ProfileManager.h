#pragma once
// The process-wide register of colour profiles by name.
//
// Names tell where a profile came from by their first character: '*' the
// built-ins and the monitor profiles ("*SCREEN0", ...), '+' a file of the
// user's profile folder, ':' a file named in the profile list
// "/Profiles/external.db"; '~' is a lookup form only (see profile()).
//
// One recursive mutex, profileMutex, guards this register and the transform
// cache it owns. ProfileChanged is emitted with it held; a slot that runs in
// the same thread may call back into either manager.

#include "datastorage/ChannelId.h"
#include "datastorage/CmmMetaTypes.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

class QWidget;

namespace Vorla {
namespace DataStorage {

class cManagerCMM_XForm;

extern QMutex profileMutex;

// Exact, case-sensitive "ColorSpace_Unknown" ... "ColorSpace_Count"; -1 for
// any other text.
int parseColorSpace(const QString& name);
// '|'-separated "Missing" (1), "Mismatches" (2), "MismatchesInGroup" (4);
// one trailing '|' is accepted. An empty text or any other token fails.
bool parseMismatchFlags(const QString& text, int& flags);

class cManagerCMM_Profile : public QObject {
  Q_OBJECT
public:
  // The manager, created and filled on the first call; null once it has been
  // destroyed at process exit. Needs the application object for its settings.
  static cManagerCMM_Profile* instance();

  // Registers the name, or replaces its profile (emitting ProfileChanged)
  // when a different object is given.
  void addProfile(const QString& name, const CMM::cProfile::ptr_t& profile);
  // Reads a profile file and registers it as prefix + display name; a null
  // text on failure. A model other than 0 must match the profile's space.
  QString importProfile(const QString& path, QChar prefix, int model = ColorSpace_Unknown);
  CMM::cProfile::ptr_t profile(const QString& name);
  bool hasProfile(const QString& name);

  // Working profile names: 1 Gray, 2 and 5 RGB, 3 CMYK, 4 "*LabD65".
  QString defaultProfileName(int colorSpace) const;
  static QString factoryProfileName(int colorSpace);
  // "*SCREEN<n>" with the number of the widget's screen.
  QString screenProfileName(QWidget* widget) const;

  cManagerCMM_XForm* xformManager() const { return xforms; }

  // Registered names in order, and the settings this manager keeps without
  // acting on them.
  QStringList profileNames() const;
  QString sourcePath(const QString& name) const;
  int workingAction(int colorSpace) const;
  int askFlags() const { return mismatchFlags; }
  QString lastDirectory() const { return lastDir; }

public slots:
  // Reads the monitor profiles again.
  void NotifyDisplayChanged();

signals:
  void ProfileChanged(Vorla::CMM::cProfile::ptr_t rNewProfile, Vorla::CMM::cProfile::ptr_t rOldProfile);

private:
  cManagerCMM_Profile();
  ~cManagerCMM_Profile() override;
  static void destroyAtExit();

  void registerBuiltins();
  void registerFiles();
  void loadSettings();
  void refreshScreenProfiles();
  int workingIndex(int colorSpace) const;

  struct Registered {
    CMM::cProfile::ptr_t profile;
    QString path;
  };
  // QString's operator< orders the names.
  std::map<QString, Registered> profiles;
  QString lastDir;
  struct Working {
    int colorSpace;
    QString name;
    int action;
  };
  Working working[3] = {{ColorSpace_RGB, QStringLiteral("*sRGB"), 0},
                        {ColorSpace_CMYK, QStringLiteral("*CMYK"), 0},
                        {ColorSpace_Gray, QStringLiteral("*Gray_2.2"), 0}};
  int mismatchFlags = 0;
  cManagerCMM_XForm* xforms = nullptr;
};

} // namespace DataStorage
} // namespace Vorla
