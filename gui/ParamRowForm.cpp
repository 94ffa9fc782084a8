/*
 * Builds the widget tree of a parameter row and supplies the small calculations that go with it.
 * setup() fills the struct's pointers, so it has to run before disconnectFrom() or any use of the
 * label or slider. The widgets are children of the row, which deletes them; the struct only points
 * at them. The free functions keep no state.
 */
#include "gui/ParamRowForm.h"

#include <QAbstractSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Vorla::GUI {

int paramBoxMinimumWidth(const QWidget* row)
{
    const int w = row->style()->pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + 24), nullptr, row);
    return w > 0 ? w : 80;
}

int roundToStep(int value, int step, int lo, int hi)
{
    // With step 5, 7 gives 1.4, then 1, then 5, while 8 gives 10. With hi at 9 that 10 becomes 9,
    // so a limit may be returned that is no multiple of step.
    const float q = std::round(float(value) / float(step));
    const float rounded = q * float(step);
    // The limits are compared in float, before the cast, so an out-of-range result is never
    // converted to int.
    if (!(rounded >= float(lo)))
        return lo;
    if (!(rounded <= float(hi)))
        return hi;
    return int(rounded);
}

void ParamRowForm::setup(QFrame* row, QAbstractSpinBox* spinBox, const char* rowName, const char* layoutName)
{
    if (row->objectName().isEmpty())
        row->setObjectName(QString::fromLatin1(rowName));
    row->resize(248, 50);

    outerLayout = new QVBoxLayout(row);
    outerLayout->setObjectName(QString::fromLatin1(layoutName));
    outerLayout->setSpacing(4);
    outerLayout->setContentsMargins(0, 0, 0, 0);

    hboxLayout = new QHBoxLayout();
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(0);

    label = new QLabel(row);
    label->setObjectName(QStringLiteral("label"));
    QSizePolicy captionPolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    label->setSizePolicy(captionPolicy);
    label->setText(QStringLiteral("TextLabel"));
    hboxLayout->addWidget(label);

    labelSuffix = new QLabel(row);
    labelSuffix->setObjectName(QStringLiteral("labelSuffix"));
    labelSuffix->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    labelSuffix->setText(QStringLiteral(", %"));
    hboxLayout->addWidget(labelSuffix);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    const QMargins m = horizontalLayout->contentsMargins();
    // Only the left margin changes: the row around it has no spacing, so these 4 pixels separate
    // the unit label from the box.
    horizontalLayout->setContentsMargins(4, m.top(), m.right(), m.bottom());
    spinBox->setParent(row);
    spinBox->setObjectName(QStringLiteral("ParamBox"));
    horizontalLayout->addWidget(spinBox);
    hboxLayout->addLayout(horizontalLayout);
    outerLayout->addLayout(hboxLayout);

    ParamSlider = new VorlaSlider(row);
    ParamSlider->setObjectName(QStringLiteral("ParamSlider"));
    ParamSlider->setOrientation(Qt::Horizontal);
    ParamSlider->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed));
    ParamSlider->setFocusPolicy(Qt::NoFocus);
    outerLayout->addWidget(ParamSlider);

    spinBox->setMinimumWidth(paramBoxMinimumWidth(row));
    label->setBuddy(spinBox);
    labelSuffix->setText(QString());
}

void ParamRowForm::disconnectFrom(QFrame* row, QAbstractSpinBox* spinBox)
{
    QObject::disconnect(spinBox, nullptr, row, nullptr);
    QObject::disconnect(ParamSlider, nullptr, row, nullptr);
}

} // namespace Vorla::GUI

QString captionWithoutUnit(const QString& t)
{
    // The last separator of the three wins: "Size (x), %" becomes "Size (x)". A missing one counts
    // as -1, so the result is negative only when none is found.
    const int cut = std::max({t.lastIndexOf(QLatin1Char(',')), t.lastIndexOf(QLatin1Char('(')),
                              t.lastIndexOf(QChar(0x3001))});
    return cut < 0 ? t : t.left(cut);
}
