/*
 * Checks the settings stores and the group views laid over them. SettingsGroupRO and
 * SettingsGroupRW hold no values here: they turn a short key into a full one by prefixing their
 * group and pass it to the store. Most tests use SettingsMap, which keeps keys sorted in memory;
 * the last one puts the same views over a QSettings through TSettings and follows the data to the
 * native file.
 */
#include "kernel/SettingsGroup.h"
#include "kernel/SettingsMap.h"
#include "kernel/TSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

using namespace Vorla;

namespace {
// Each value is its own key as a string, so tests can look at keys alone.
SettingsMap storeWith(std::initializer_list<const char*> keys)
{
    SettingsMap map;
    for (const char* k : keys)
        map.setValue(k, QString(k));
    return map;
}
} // namespace

TEST(SettingsViews, GroupAndKeysAreTrimmedOfSlashes)
{
    SettingsMap map;
    SettingsGroupRW view(&map, "/Presets/User/");
    EXPECT_EQ(view.group(), "Presets/User");
    EXPECT_EQ(view.prefix(), "Presets/User/");
    EXPECT_EQ(view.fullKey("/a/"), "Presets/User/a");
    EXPECT_EQ(view.fullKey("//x//y//"), "Presets/User/x//y");   // inner "//" stays

    SettingsGroupRW root(&map, "");
    EXPECT_EQ(root.prefix(), "");
    EXPECT_EQ(root.fullKey("/k/"), "k");
    EXPECT_EQ(SettingsGroupRO(&map, "///").group(), "");

    view.setValue("/a/", 5);
    EXPECT_EQ(map.value("Presets/User/a"), QVariant(5));
    EXPECT_EQ(view.value("a"), QVariant(5));
    EXPECT_EQ(view.value("absent", QVariant("dflt")), QVariant("dflt"));
    EXPECT_TRUE(view.contains("a/"));
    EXPECT_TRUE(view.isWritable());
    EXPECT_FALSE(SettingsGroupRO(&map, "Presets").isWritable());
}

TEST(SettingsViews, ChildKeysGroupsAndCaseInsensitivePrefix)
{
    // The view's prefix test ignores case, so "g/x" counts as inside "G" and leaves "x". "G/b/x"
    // and "G/b/y" give the group "b" just once, and "H/q" stays out.
    SettingsMap map = storeWith({"G/a", "G/b/x", "G/b/y", "G/c/z", "H/q", "g/x"});
    SettingsGroupRO view(&map, "G");
    EXPECT_EQ(view.childGroups(), QStringList({"b", "c"}));
    EXPECT_EQ(view.childKeys(), QStringList({"a", "x"}));   // g/x passes the prefix test
    EXPECT_TRUE(view.allKeys().contains("x"));
    EXPECT_EQ(SettingsGroupRO(&map, "").allKeys().size(), 6);
}

TEST(SettingsViews, SubGroupViewIsReadOnlyAndArrayModeAddsTheIndex)
{
    SettingsMap map;
    SettingsGroupRW parent(&map, "Presets");
    // A view made from another view joins the two paths, and is read-only even though its parent
    // can write.
    SettingsGroupRO sub(parent, "/User/");
    EXPECT_EQ(sub.group(), "Presets/User");
    EXPECT_FALSE(sub.isWritable());

    SettingsGroupRO array(&map, "List");
    EXPECT_EQ(array.fullKey("v"), "List/v");
    array.setArrayMode(true);
    EXPECT_EQ(array.fullKey("v"), "List/v");   // index 0 adds nothing
    // A non-zero index becomes a component between group and key, so "v" turns into "List/3/v".
    array.setArrayIndex(3);
    EXPECT_EQ(array.fullKey("v"), "List/3/v");
}

TEST(SettingsViews, RemoveWithEmptyKeyRemovesTheWholeGroup)
{
    SettingsMap map = storeWith({"G/a", "G/b/x", "Gx", "H"});
    SettingsGroupRW view(&map, "G");
    // An empty key means the view's whole group. "Gx" stays because it is not below "G/"; removing
    // "G" directly from a SettingsMap, as in the next test, would take it as well.
    view.remove("");
    EXPECT_EQ(map.allKeys(), QStringList({"Gx", "H"}));
}

TEST(SettingsMap, ContainsAndRemoveFollowKeyRanges)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> keys;
        const char* probe;
        bool contains;
    };
    // contains() accepts the exact key or a key below it after a slash, and minds case. It is
    // stricter than remove(), which goes by the leading text alone.
    const Case cases[] = {
        {"group with a key", {"G/x"}, "G", true},
        {"similar name only", {"Gx"}, "G", false},
        {"exact key", {"G"}, "G", true},
        {"group asked with slash", {"G/x"}, "G/", true},
        {"case-sensitive", {"g/x"}, "G", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storeWith(c.keys).contains(c.probe), c.contains);
    }

    SettingsMap map = storeWith({"G", "G/x", "Gx", "F", "H", "a/b", "a/b/c", "a/bc", "a/c"});
    map.remove("G");
    EXPECT_EQ(map.allKeys(), QStringList({"F", "H", "a/b", "a/b/c", "a/bc", "a/c"}));
    map.remove("a/b");   // also a/bc: every key that begins with the text
    EXPECT_EQ(map.allKeys(), QStringList({"F", "H", "a/c"}));
    // Every key begins with the empty text, so this clears the store.
    map.remove("");
    EXPECT_FALSE(map.hasKeys());
}

TEST(SettingsMap, OrderDirtyAndDefaults)
{
    SettingsMap map;
    EXPECT_FALSE(map.isDirty());
    // Setting "a" twice replaces its value and leaves one key. The order goes by code unit: "B" is
    // 0x42, "a" 0x61 and "b" 0x62.
    map.setValue("b", 1);
    map.setValue("B", 2);
    map.setValue("a", 3);
    map.setValue("a", 4);
    EXPECT_TRUE(map.isDirty());
    EXPECT_EQ(map.allKeys(), QStringList({"B", "a", "b"}));   // UTF-16 code units
    EXPECT_EQ(map.value("a"), QVariant(4));
    EXPECT_EQ(map.value("zz", 9), QVariant(9));
    EXPECT_EQ(map.status(), 0);
    EXPECT_TRUE(map.isWritable());
}

TEST(TSettingsQSettings, ForwardsAndWritesTheNativeFileAtSync)
{
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    // Both names must be set before the QSettings below is made, because its default constructor
    // derives the file from them.
    QCoreApplication::setOrganizationName("VORLA");
    QCoreApplication::setApplicationName("Calmora");

    // The folder QSettings uses for its native format on Unix: XDG_CONFIG_HOME if set, otherwise
    // .config in the home folder.
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    const QString conf = (xdg.isEmpty() ? QString(qgetenv("HOME")) + "/.config" : QString(xdg)) +
                         "/VORLA/Calmora.conf";
    {
        // Declared before the store that points to it, so it is destroyed after it.
        QSettings native;
        TSettings<QSettings> store(&native);
        SettingsGroupRW view(&store, "Presets");
        EXPECT_FALSE(store.isDirty());
        view.setValue("Last", "soft");
        view.setValue("Sub/Deep", 3);
        EXPECT_TRUE(store.isDirty());
        EXPECT_TRUE(store.hasKeys());
        EXPECT_EQ(view.value("Last"), QVariant("soft"));
        EXPECT_EQ(view.childGroups(), QStringList({"Sub"}));
        // QSettings holds changes in memory until a sync, and no event loop runs here that could
        // trigger one earlier.
        EXPECT_FALSE(QFileInfo::exists(conf));
        store.sync();
        EXPECT_FALSE(store.isDirty());
        EXPECT_EQ(store.status(), 0);
        EXPECT_TRUE(QFileInfo::exists(conf)) << conf.toStdString();
        view.remove("");
        EXPECT_FALSE(store.contains("Presets/Last"));
    }
}
