/*
 * Sets the tooltip and status tip of icon-only buttons from a table of source strings that the
 * button kind indexes directly. The table only marks its strings for the translation catalogues;
 * the lookup itself happens on each call. The home page kind bypasses the table because its title
 * contains the product's name.
 */
#include "gui/CommonText.h"

#include "kernel/Product.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace Vorla::GUI::CommonText {

namespace {

// Holds source strings, not translated text. Both pointers may be null, which text() turns into an
// empty tip.
struct Entry {
    const char* title;
    const char* hint;
};

// Indexed by kind; 12 (the product's home page) is worded apart.
const Entry kEntries[] = {
    {nullptr, nullptr},
    {QT_TRANSLATE_NOOP("CommonText", "Load image from file"), QT_TRANSLATE_NOOP("CommonText", "LoadImage_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Save result image into file"), QT_TRANSLATE_NOOP("CommonText", "SaveImage_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Print result image on printer"), QT_TRANSLATE_NOOP("CommonText", "Print_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Help"), QT_TRANSLATE_NOOP("CommonText", "Help_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "About the program"), QT_TRANSLATE_NOOP("CommonText", "Info_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Apply the result to the image"), QT_TRANSLATE_NOOP("CommonText", "Apply_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Preferences"), QT_TRANSLATE_NOOP("CommonText", "BTN_OPTION_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Run"), QT_TRANSLATE_NOOP("CommonText", "Run_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Cancel the result"), QT_TRANSLATE_NOOP("CommonText", "Cancel_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Undo"), QT_TRANSLATE_NOOP("CommonText", "BTN_UNDO_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Redo"), QT_TRANSLATE_NOOP("CommonText", "BTN_REDO_HINT")},
    {nullptr, nullptr},
    {QT_TRANSLATE_NOOP("CommonText", "Batch processing"), QT_TRANSLATE_NOOP("CommonText", "BTN_BATCH_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Share"), QT_TRANSLATE_NOOP("CommonText", "BTN_SHARE_HINT")},
};
// Computed from the table, so the range check follows when a row is added. Rows must stay in the
// order of the ButtonKind values.
constexpr int kKindCount = int(sizeof(kEntries) / sizeof(kEntries[0]));

QString text(const char* source)
{
    return source ? QCoreApplication::translate("CommonText", source) : QString();
}

} // namespace

void applyToButton(QAbstractButton* button, int kind)
{
    if (!button)
        return;
    button->setText(QString());
    QString title;
    QString hint;
    if (kind == HomePage) {
        // The name goes in after the translation, because the catalogue key has to keep its %1.
        // The hint stays empty for this kind.
        title = QCoreApplication::translate("MacMenu", "%1 home page...").arg(Product::fullName());
    } else if (kind >= 0 && kind < kKindCount) {
        title = text(kEntries[kind].title);
        hint = text(kEntries[kind].hint);
    }
    button->setToolTip(title);
    button->setStatusTip(hint);
}

} // namespace Vorla::GUI::CommonText
