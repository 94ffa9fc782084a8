#pragma once
// The options dialog alone: the program's application object in English
// with its style, the keys the dialog owns cleared before each case, and
// modal runs driven by a timer.

#include "AppTestSupport.h"
#include "app/OptionsUI.h"
#include "gui/KernelServices.h"
#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace OptionsTest {

class Application : public ::testing::Environment {
public:
    void SetUp() override
    {
        Vorla::GUI::installKernelServices();
        app() = AppTest::englishApplication();
    }
    void TearDown() override { app().reset(); }
    static std::unique_ptr<VorlaApplication>& app()
    {
        static std::unique_ptr<VorlaApplication> instance;
        return instance;
    }
};

// Selects the combo box's item with the data; fails the case when none.
inline void choose(QComboBox* combo, const QVariant& data)
{
    const int index = combo->findData(data);
    ASSERT_GE(index, 0) << data.toString().toStdString();
    combo->setCurrentIndex(index);
}

inline const char* const kOwnedKeys[] = {"Style", "UIScale", "Denoise/Option/PreviewSize", "InitZoom", "showHints",
                                         "Topbar/LockPanel", "OldAlgorithm"};

class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : kOwnedKeys)
            settings().remove(QString::fromLatin1(key));
        VorlaApplication::instance()->switchLanguage("en");
        useStyle(Vorla::Style::defaultStyleName(), 0.0);
    }
    void TearDown() override
    {
        VorlaApplication::instance()->switchLanguage("en");
        useStyle(Vorla::Style::defaultStyleName(), 0.0);
    }

    static Vorla::SettingsGroupRW settings() { return VorlaApplication::instance()->settings(); }
    static void useStyle(const QString& name, double scale)
    {
        Vorla::Style::applyStyle(Vorla::Style::createStyle(name), scale);
    }

    // Runs the dialog modally; once it shows, `act` sets its controls and
    // presses a button. Answers the dialog's result.
    static int runModal(OptionsUI& dialog, const std::function<void(OptionsUI&)>& act)
    {
        QPointer<OptionsUI> guard(&dialog);
        QTimer::singleShot(0, &dialog, [guard, act] {
            if (guard)
                act(*guard);
        });
        return dialog.exec();
    }
};

} // namespace OptionsTest
