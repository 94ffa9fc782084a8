/*
 * Keeps a register of colour profiles by name, with the working profile and action for RGB, CMYK
 * and gray, and creates the single manager that owns it. The first call of instance() fills the
 * register in a fixed order: built-ins, then profile files, then the settings that refer to them;
 * display profiles wait for a call on the application's thread. The first character of a name
 * tells its source, such as * for built-ins and + for the user's preset folder. Replacing a
 * profile emits ProfileChanged, to which the transform manager is connected. profileMutex guards
 * this state and is taken before the creation mutex.
 */
#include "datastorage/ProfileManager.h"

#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/ToneCurve.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/XFormManager.h"
#include "kernel/Locations.h"
#include "kernel/SettingsGroup.h"
#include "kernel/SettingsXML.h"
#include "kernel/UiServices.h"
#include "kernel/VorlaApplication.h"
#include "platform/Alert.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutexLocker>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace Vorla {
namespace DataStorage {

using CMM::cProfile;

// Created before main, destroyed after the manager (whose exit handler is
// registered later, so it runs first).
QMutex profileMutex(QMutex::Recursive);

namespace {

// The manager's life, guarded by the creation mutex.
QMutex& creationMutex()
{
  // Constructed on the first call, which comes before the exit handler is registered, so this
  // mutex is still alive when that handler runs.
  static QMutex m;
  return m;
}
cManagerCMM_Profile* g_manager = nullptr;
// Stays true once set, so a late instance() call during exit gets null instead of a second
// manager.
bool g_destroyed = false;
// Set under profileMutex before the work they guard starts.
bool g_metaTypesRegistered = false;
bool g_loaded = false;
// Separate from g_loaded because the first call may come from a worker or before the application
// exists; the displays are then read by a later call.
bool g_screensRead = false;

template <class T>
void registerMetaType(const char* name)
{
  // Skips names that are already known, so repeated calls do no harm.
  if (QMetaType::type(name) == QMetaType::UnknownType)
    qRegisterMetaType<T>(name);
}

// Shows the import refusal: a modal box on a display, from the GUI thread;
// otherwise (no display, tests, other threads) through the alert sink, which
// never blocks.
void showImportRefusal()
{
  const QString title = QCoreApplication::translate("Profiles", "Import profile");
  const QString text = QCoreApplication::translate("Profiles", "Incompatible profile color space");
  // Null when the application object is not a widget application, in which case no message box can
  // be shown.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  const QString platform = QGuiApplication::platformName();
  const bool modal = app && QThread::currentThread() == app->thread() && platform != QLatin1String("offscreen") &&
                     platform != QLatin1String("minimal");
  if (!modal) {
    Platform::showAlert(title.toStdString(), text.toStdString(), "Ok");
    return;
  }
  const UiServices& ui = uiServices();
  // An installed message box service takes precedence over Qt's own box.
  if (ui.messageBox)
    ui.messageBox(int(QMessageBox::Critical), title, text, int(QMessageBox::Ok), QApplication::activeWindow());
  else
    QMessageBox::critical(QApplication::activeWindow(), title, text, QMessageBox::Ok);
}

void logNotFound(const QString& what)
{
  qCCritical(cmmLogCategory) << "Profile: " << what << "not found\n";
}

cProfile::ptr_t grayBuiltin(float gamma, const char* description)
{
  CMM::sCIExyY white;
  // Without a white point there is no profile; registerBuiltins logs the null and goes on with the
  // others.
  if (!CMM::WhitePointFromTemp(6504, white))
    return nullptr;
  const CMM::sToneCurve curve = CMM::BuildParametricCurve(256, 1, &gamma);
  cProfile::ptr_t p = cProfile::createGray(&white, &curve);
  if (p)
    p->setText(CMM::iccSig("desc"), QString::fromLatin1(description));
  return p;
}

} // namespace

// Queued signals carry their arguments by registered type name, so these strings must match the
// spelling used in the SIGNAL and SLOT signatures.
void registerCmmMetaTypes()
{
  registerMetaType<CMM::sCIELab>("Vorla::CMM::sCIELab");
  registerMetaType<cProfile::ptr_t>("Vorla::CMM::cProfile::ptr_t");
  registerMetaType<CMM::cXForm::ptr_t>("Vorla::CMM::cXForm::ptr_t");
}

int parseColorSpace(const QString& name)
{
  // The position in this table is the returned value, and loadSettings compares it with the
  // ColorSpace constants, so the order must follow theirs. "ColorSpace_CMYK" gives 3.
  static const char* const names[] = {"ColorSpace_Unknown", "ColorSpace_Gray",    "ColorSpace_RGB",
                                      "ColorSpace_CMYK",    "ColorSpace_LAB",     "ColorSpace_Indexed",
                                      "ColorSpace_Count"};
  for (int i = 0; i < 7; ++i)
    if (name == QLatin1String(names[i]))
      return i;
  return -1;
}

// Turns a list such as "Missing|MismatchesInGroup|" into bits, here 1 | 4 = 5. One trailing bar is
// allowed; an empty text, an empty token in the middle or an unknown word returns false and leaves
// flags unchanged.
bool parseMismatchFlags(const QString& text, int& flags)
{
  QString body = text;
  if (body.endsWith(QLatin1Char('|')))
    body.chop(1);
  if (body.isEmpty())
    return false;
  int bits = 0;
  for (const QString& token : body.split(QLatin1Char('|'))) {
    if (token == QLatin1String("Missing"))
      bits |= 1;
    else if (token == QLatin1String("Mismatches"))
      bits |= 2;
    else if (token == QLatin1String("MismatchesInGroup"))
      bits |= 4;
    else
      return false;
  }
  flags = bits;
  return true;
}

// ---- life ----

cManagerCMM_Profile* cManagerCMM_Profile::instance()
{
  // Held through the whole first load, so other threads wait until the register is filled. The
  // mutex is recursive, which lets the loading steps lock it again.
  QMutexLocker lock(&profileMutex);
  if (!g_metaTypesRegistered) {
    g_metaTypesRegistered = true;
    registerCmmMetaTypes();
  }
  {
    QMutexLocker create(&creationMutex());
    if (g_destroyed)
      return nullptr;
    if (!g_manager) {
      g_manager = new cManagerCMM_Profile;
      // Runs once at most: g_manager is not null again until destroyAtExit, which also sets
      // g_destroyed.
      std::atexit(&cManagerCMM_Profile::destroyAtExit);
    }
  }
  cManagerCMM_Profile* self = g_manager;
  if (!g_loaded) {
    // Set before loading, so a nested call on this thread returns the manager instead of starting
    // the load again.
    g_loaded = true;
    // Settings come last because loadSettings accepts a working profile only if its name is
    // already registered.
    self->registerBuiltins();
    self->registerFiles();
    self->loadSettings();
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (!g_screensRead && app && QThread::currentThread() == app->thread()) {
    g_screensRead = true;
    self->refreshScreenProfiles();
  }
  return self;
}

void cManagerCMM_Profile::destroyAtExit()
{
  QMutexLocker lock(&profileMutex);
  cManagerCMM_Profile* doomed = nullptr;
  {
    QMutexLocker create(&creationMutex());
    // The flag and the pointer change together under the creation mutex, so instance() sees either
    // a live manager or the end of its life.
    g_destroyed = true;
    doomed = g_manager;
    g_manager = nullptr;
  }
  delete doomed;
}

cManagerCMM_Profile::cManagerCMM_Profile()
{
  QMutexLocker lock(&profileMutex);
  xforms = new cManagerCMM_XForm;
  // The string form is matched by text at run time, so the type names must be fully qualified
  // exactly as the signal and slot declare them.
  connect(this, SIGNAL(ProfileChanged(Vorla::CMM::cProfile::ptr_t, Vorla::CMM::cProfile::ptr_t)), xforms,
          SLOT(ProfileChanged(Vorla::CMM::cProfile::ptr_t, Vorla::CMM::cProfile::ptr_t)));
  // The first call may come from a worker thread (the image loader). Both
  // managers live on the application's main thread, so queued deliveries of
  // ProfileChanged still run after that worker has ended.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // moveToThread has to be called from the object's current thread, which holds here because
    // both objects were just created on it. xforms has no parent and therefore needs its own move.
    if (thread() != app->thread()) {
      moveToThread(app->thread());
      xforms->moveToThread(app->thread());
    }
  }
}

cManagerCMM_Profile::~cManagerCMM_Profile()
{
  QMutexLocker lock(&profileMutex);
  // Deleted by hand, since it was created without a parent.
  delete xforms;
  xforms = nullptr;
  profiles.clear();
}

// ---- the first call's loading ----

void cManagerCMM_Profile::registerBuiltins()
{
  const CMM::sCIExyY d50 = CMM::XYZToxyY(CMM::D50White);
  CMM::sCIExyY d65;
  const bool haveD65 = CMM::WhitePointFromTemp(6504, d65);
  const std::pair<const char*, cProfile::ptr_t> builtins[] = {
      {"*XYZ", cProfile::createXYZ()},
      {"*sRGB", cProfile::createSRGB()},
      {"*CMYK", cProfile::createCMYK()},
      {"*Lab", cProfile::createLab(&d50)},
      {"*LabD65", haveD65 ? cProfile::createLab(&d65) : nullptr},
      {"*Gray_1.8", grayBuiltin(1.8f, "Gray Gamma 1.8")},
      {"*Gray_2.2", grayBuiltin(2.2f, "Gray Gamma 2.2")},
  };
  // A profile that could not be made is logged and left out, so one failure does not stop the
  // rest.
  for (const auto& b : builtins) {
    if (b.second)
      addProfile(QString::fromLatin1(b.first), b.second);
    else
      qCCritical(cmmLogCategory, "Built-in profile %s could not be made\n", b.first);
  }
}

// Imports the .icc files of the user's preset folder under +, then the files listed by path in
// external.db under a colon. A missing list ends the work quietly.
void cManagerCMM_Profile::registerFiles()
{
  for (const QString& path : Locations::files(Dir::UserPresets, L"/Profiles/*.icc", Locations::Duplicates::KeepAll))
    importProfile(path, QLatin1Char('+'));

  const QString listPath = Locations::filePath(Dir::UserPresets, QStringLiteral("Profiles/external.db"));
  if (!QFileInfo(listPath).isFile())
    return;
  SettingsXML list(listPath, true);
  const SettingsGroupRO group(&list, QStringLiteral("profiles"));
  QStringList keys = group.childKeys();
  // Sorted for a repeatable result: when two listed files share a display name, the later import
  // replaces the earlier one.
  std::sort(keys.begin(), keys.end());
  for (const QString& key : keys) {
    const QString path = group.value(key).toString();
    // Listed files that no longer exist are passed over here, without the log entry importProfile
    // would write.
    if (!path.isEmpty() && QFileInfo(path).isFile())
      importProfile(path, QLatin1Char(':'));
  }
}

void cManagerCMM_Profile::loadSettings()
{
  xforms->loadSettings();
  VorlaApplication* app = VorlaApplication::instance();
  if (!app)
    return;
  const SettingsGroupRO group = app->settings(QStringLiteral("Profiles"));
  const SettingsGroupRO workingGroup(group, QStringLiteral("Working"));

  for (const QString& child : workingGroup.childGroups()) {
    // Unknown names give -1 and are skipped below, as is Lab, which has no working slot. RGB and
    // Indexed share slot 0, so if both groups are present, the one read later decides.
    const int space = parseColorSpace(child);
    int index;
    switch (space) {
    case ColorSpace_RGB:
    case ColorSpace_Indexed: index = 0; break;
    case ColorSpace_CMYK: index = 1; break;
    case ColorSpace_Gray: index = 2; break;
    default: continue;
    }
    const SettingsGroupRO entry(workingGroup, child);
    // A missing key falls back to the factory name, for example *sRGB for RGB. A name that is not
    // registered leaves the slot as it was.
    const QString key = entry.value(QStringLiteral("Key"), factoryProfileName(working[index].colorSpace)).toString();
    if (hasProfile(key))
      working[index].name = key;
    // Any other text, including the default 0, keeps the action already set.
    const QByteArray action = entry.value(QStringLiteral("Action"), 0).toString().toUtf8();
    if (action == "PreserveEmbedded")
      working[index].action = 0;
    else if (action == "ConvertToWorking")
      working[index].action = 1;
  }

  int flags = 0;
  // A text that does not parse, such as an empty one, clears the flags.
  mismatchFlags = parseMismatchFlags(workingGroup.value(QStringLiteral("Ask")).toString(), flags) ? flags : 0;
  lastDir = group.value(QStringLiteral("LastDir")).toString();
}

// ---- register ----

void cManagerCMM_Profile::addProfile(const QString& name, const cProfile::ptr_t& profile)
{
  QMutexLocker lock(&profileMutex);
  // A new name is added without a signal, as no earlier profile is being replaced. Setting the
  // same object again is also silent.
  auto it = profiles.find(name);
  if (it == profiles.end()) {
    profiles.emplace(name, Registered{profile, QString()});
    return;
  }
  if (it->second.profile == profile)
    return;
  // The old reference is kept so that the signal can carry both profiles after the entry has
  // changed. The entry's path is left alone.
  cProfile::ptr_t old = it->second.profile;
  it->second.profile = profile;
  emit ProfileChanged(profile, old);
}

QString cManagerCMM_Profile::importProfile(const QString& path, QChar prefix, int model)
{
  if (path.isEmpty())
    return QString();
  // The file is read and checked before this method takes the lock, so outside the first load a
  // slow file does not hold up lookups.
  cProfile::ptr_t loaded(new cProfile);
  if (!loaded->loadFromFile(path)) {
    logNotFound(path);
    return QString();
  }
  // ColorSpace_Unknown as model accepts every colour space; any other value must match the file's,
  // or the user is told and nothing is registered.
  if (model != ColorSpace_Unknown && int(colorSpaceToModel(loaded->colorSpace)) != model) {
    showImportRefusal();
    return QString();
  }
  const QString name = QString(prefix) + loaded->displayName();

  QMutexLocker lock(&profileMutex);
  // The same name from the same path keeps the registered profile and drops the one just read; a
  // different path replaces it and emits the signal. Both cases return the name.
  auto it = profiles.find(name);
  if (it == profiles.end()) {
    profiles.emplace(name, Registered{loaded, path});
  } else if (it->second.path != path) {
    cProfile::ptr_t old = it->second.profile;
    it->second.profile = loaded;
    it->second.path = path;
    emit ProfileChanged(loaded, old);
  }
  return name;
}

// Tries the exact name first, then two fallbacks. "*SCREEN1" has '1' at position 7 and is looked
// up again as "*SCREEN0"; that name has '0' there, so the recursion ends after one step. A name
// that matches nothing is logged and gives null.
cProfile::ptr_t cManagerCMM_Profile::profile(const QString& name)
{
  if (name.isEmpty())
    return nullptr;
  QMutexLocker lock(&profileMutex);
  auto it = profiles.find(name);
  if (it != profiles.end())
    return it->second.profile;

  // A display without a profile of its own shows through the main one's.
  if (name.startsWith(QLatin1Char('*')) && name.contains(QLatin1String("*SCREEN")) &&
      (name.size() < 8 || name.at(7) != QLatin1Char('0')))
    return profile(QStringLiteral("*SCREEN0"));

  // "~Foo" means a profile by its display name: first the entry ":Foo", then any - or * entry
  // whose profile displays as "Foo". Entries under + are not considered, and a miss returns null
  // without a log entry.
  if (name.startsWith(QLatin1Char('~'))) {
    QString listed = name;
    listed[0] = QLatin1Char(':');
    auto found = profiles.find(listed);
    if (found != profiles.end())
      return found->second.profile;
    const QString display = name.mid(1);
    for (const auto& entry : profiles) {
      if (entry.first.isEmpty())
        continue;
      const QChar first = entry.first.at(0);
      if ((first == QLatin1Char('-') || first == QLatin1Char('*')) && entry.second.profile &&
          entry.second.profile->displayName() == display)
        return entry.second.profile;
    }
    return nullptr;
  }

  logNotFound(name);
  return nullptr;
}

// Tests the exact name only, without the fallbacks of profile(): "*SCREEN1" can be false here
// while profile() still returns the main display's profile.
bool cManagerCMM_Profile::hasProfile(const QString& name)
{
  if (name.isEmpty())
    return false;
  QMutexLocker lock(&profileMutex);
  return profiles.count(name) != 0;
}

QStringList cManagerCMM_Profile::profileNames() const
{
  QMutexLocker lock(&profileMutex);
  QStringList names;
  for (const auto& entry : profiles)
    names << entry.first;
  return names;
}

QString cManagerCMM_Profile::sourcePath(const QString& name) const
{
  QMutexLocker lock(&profileMutex);
  auto it = profiles.find(name);
  // Empty for an unknown name and also for a profile that was registered by addProfile alone,
  // since it has no file.
  return it == profiles.end() ? QString() : it->second.path;
}

// ---- working profiles ----

int cManagerCMM_Profile::workingIndex(int colorSpace) const
{
  // loadSettings repeats this mapping from colour space to slot, so the two must change together.
  switch (colorSpace) {
  case ColorSpace_RGB:
  case ColorSpace_Indexed: return 0;
  case ColorSpace_CMYK: return 1;
  case ColorSpace_Gray: return 2;
  default: return -1;
  }
}

QString cManagerCMM_Profile::defaultProfileName(int colorSpace) const
{
  // Lab has no working slot and no setting, so its name is fixed.
  if (colorSpace == ColorSpace_LAB)
    return QStringLiteral("*LabD65");
  const int index = workingIndex(colorSpace);
  if (index < 0)
    return QString();
  QMutexLocker lock(&profileMutex);
  return working[index].name;
}

QString cManagerCMM_Profile::factoryProfileName(int colorSpace)
{
  switch (colorSpace) {
  case ColorSpace_Gray: return QStringLiteral("*Gray_2.2");
  case ColorSpace_RGB:
  case ColorSpace_Indexed: return QStringLiteral("*sRGB");
  case ColorSpace_CMYK: return QStringLiteral("*CMYK");
  case ColorSpace_LAB: return QStringLiteral("*LabD65");
  default: return QString();
  }
}

int cManagerCMM_Profile::workingAction(int colorSpace) const
{
  const int index = workingIndex(colorSpace);
  // Spaces without a slot report 0, the value loadSettings stores for PreserveEmbedded; 1 stands
  // for ConvertToWorking.
  if (index < 0)
    return 0;
  QMutexLocker lock(&profileMutex);
  return working[index].action;
}

QString cManagerCMM_Profile::screenProfileName(QWidget* widget) const
{
  // Display 0 is the answer without a widget application, and max() turns Qt's -1 for a widget on
  // no screen into 0 as well. The name need not be registered, because profile() falls back to
  // *SCREEN0.
  int screen = 0;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    screen = std::max(0, QApplication::desktop()->screenNumber(widget));
  return QStringLiteral("*SCREEN%1").arg(screen);
}

void cManagerCMM_Profile::NotifyDisplayChanged()
{
  // Locked around the whole refresh, so lookups from other threads wait until it is done.
  QMutexLocker lock(&profileMutex);
  refreshScreenProfiles();
}

} // namespace DataStorage
} // namespace Vorla
