#pragma once
// The screenshot suite's shared part: the filter window in this process over
// a fake host document, with the style and interface scale a user's stored
// settings give it; grabs written to <build>/screenshots/app/; modal
// questions caught by kind; and the check that the settings panel's rows
// lie apart.

#include "FilterWindowFixture.h"

#include "app/CalmoraUI.h"
#include "gpu/GpuTestSupport.h"
#include "gui/HistogramView.h"
#include "gui/VorlaParam.h"
#include "gui/VorlaComboBox.h"
#include "gui/VorlaParamDouble.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

// Each test program includes this once; its fixture's names are its own.
namespace {
namespace Suite {

// The program's application object over a store holding the default style
// and the scale, as the options dialog leaves them: the application applies
// both at its start, as it does for a user.
class StoredScaleApplication : public ::testing::Environment {
public:
    explicit StoredScaleApplication(double scale)
        : scale_(scale)
    {
    }
    void SetUp() override
    {
        setenv("VORLA_LOG_RULES", "default=warning", 1);
        {
            QSettings store(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
            store.setValue("UIScale", scale_);
            store.setValue("Style", Vorla::Style::defaultStyleName());
            store.sync();
        }
        useEngine(enginePath());
        Vorla::GUI::installKernelServices();
        AppTest::installIdentityModels();
        Vorla::GPU::SetDefaultSurfaceFormat();
        Application::app() = AppTest::englishApplication();
    }
    void TearDown() override { Application::app().reset(); }

private:
    double scale_;
};

// Grabs the screen area until two grabs in a row agree (the views have
// drawn), at most `limitMs`: a pulsing or moving part never settles.
inline QImage settledGrab(const QRect& area, int limitMs = 1500)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    QCoreApplication::processEvents();
    QImage last = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    while (std::chrono::steady_clock::now() < end) {
        QTest::qWait(20);
        QImage next = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        const bool same = next == last;
        last = std::move(next);
        if (same)
            break;
    }
    return last;
}

inline void save(const QImage& image, const QString& name)
{
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_FALSE(GpuTest::writeScreenshot(image, QStringLiteral("app/") + name).isEmpty()) << name.toStdString();
}

// The window as the screen shows it (an X-level grab: its OpenGL views
// included), with `extra` (an open list) united.
inline void shootWindow(QWidget& window, const QString& name, const QRect& extra = QRect(), int limitMs = 1500)
{
    save(settledGrab(window.frameGeometry().united(extra), limitMs), name);
}

// A frameless translucent dialog draws itself: there is no compositor to
// grab it from the screen.
inline void shootDialog(QWidget& dialog, const QString& name)
{
    QCoreApplication::processEvents();
    save(dialog.grab().toImage(), name);
}

// Runs `act` once on the first shown modal widget that `matches`; the
// flag tells whether it ran. The watch ends with `owner`.
inline std::shared_ptr<bool> onModal(QObject* owner, std::function<bool(QWidget*)> matches,
                                     std::function<void(QWidget*)> act)
{
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, matches, act, ran] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !matches(modal))
            return;
        timer->stop();
        timer->deleteLater();
        *ran = true;
        act(modal);
    });
    timer->start();
    return ran;
}

// The button of the modal widget whose text, without '&', is `text`.
inline QAbstractButton* buttonOf(QWidget* modal, const QString& text)
{
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (QString(b->text()).remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

// The text the modal widget shows in its labels and text boxes.
inline QString textOf(QWidget* modal)
{
    QString text;
    for (QLabel* label : modal->findChildren<QLabel*>())
        text += label->text() + QLatin1Char('\n');
    return text;
}

// Every shown row of the panel (parameter rows, switches, the histogram)
// and every shown group keeps at least the height it asks for, and no two
// rows share a pixel.
inline void expectRowsApart(CalmoraUI* panel, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_TRUE(panel->isVisible());
    struct Row {
        QWidget* widget;
        QRect area;
    };
    std::vector<Row> rows;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const bool row = qobject_cast<VorlaParam*>(w) || qobject_cast<VorlaParamDouble*>(w) ||
                         qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                         qobject_cast<Vorla::GUI::HistogramView*>(w);
        if (row || qobject_cast<QGroupBox*>(w)) {
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
        }
        if (row)
            rows.push_back({w, QRect(w->mapTo(panel, QPoint(0, 0)), w->size())});
    }
    EXPECT_GE(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_FALSE(rows[i].area.intersects(rows[j].area))
                << rows[i].widget->objectName().toStdString() << " and " << rows[j].widget->objectName().toStdString();
}

// The window's base for the suite: a document with a title, an image larger
// than the preview box, and the window at a size of the screen.
class SuiteWindow : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        documentTitle() = "/home/someone/Pictures/suite-photo.tif";
        makeHost(1200, 900);
    }

    // The window in the algorithm's mode, shown at `size`, loaded and
    // previewed.
    PluginUI& open(bool classic, const QSize& size)
    {
        settings().setValue("OldAlgorithm", classic);
        // The pointer away from the window: the hint box keeps its start
        // text until the pointer comes over a control.
        QScreen* screen = QGuiApplication::primaryScreen();
        QCursor::setPos(screen, screen->geometry().bottomRight());
        PluginUI& w = makeWindow();
        w.move(0, 0);
        w.resize(size);
        showWindow();
        EXPECT_TRUE(w.hasImage());
        EXPECT_EQ(w.size(), size);
        return w;
    }

    // Rests the pointer on the control, so that its hint shows as it does
    // for a user; true once the hint box (default: the one under the
    // settings) holds the hint's heading.
    bool pointAt(QWidget* control, QTextEdit* hints = nullptr)
    {
        if (!hints)
            hints = window->PLtextInfo;
        const QString heading = headingOf(control);
        EXPECT_FALSE(heading.isEmpty()) << control->objectName().toStdString();
        QTest::mouseMove(control);
        QTest::mouseMove(control, control->rect().center() + QPoint(1, 1));
        return waitUntil([&] { return hints->toPlainText().startsWith(heading); }, 5000);
    }

    // The first line of the control's hint.
    static QString headingOf(QWidget* control)
    {
        QTextDocument hint;
        hint.setHtml(control->statusTip());
        return hint.toPlainText().section(QLatin1Char('\n'), 0, 0);
    }
};

} // namespace Suite
} // namespace
