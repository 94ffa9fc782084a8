#pragma once
// The application object of the widget-library tests and small helpers.

#include "styles/Style.h"
#include "styles/StyleTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWidget>

namespace GuiTest {

// The process's application object, made on first use.
inline QApplication* app()
{
    return StyleTest::app();
}

// Installs one of the program's styles by name, or Qt's "Fusion".
inline void useStyle(const char* name, double scale = 1.0)
{
    app();
    if (QString::fromLatin1(name) == QLatin1String("Fusion"))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    else
        Vorla::Style::applyStyle(Vorla::Style::createStyle(QString::fromLatin1(name)), scale);
}

// The styles the widgets must work under.
inline const char* const kStyles[] = {"Fusion", "ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"};

// Runs the event loop for ms milliseconds.
inline void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (t.elapsed() < ms);
}

// The centre of the slider's handle.
inline QPoint handleCentre(QSlider* slider)
{
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.upsideDown = slider->invertedAppearance();
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider).center();
}

} // namespace GuiTest
