/*
 * Folds a content widget away under a clickable header by driving the fixed height of the whole
 * box. Header clicks and the expander button meet in OnExpandToggled, which announces the click
 * and calls setExpanded; that sets the target height at once or starts the animation, whose steps
 * come back through setBoxHeight. Content arrives as an ordinary child widget: childEvent queues
 * it, adopt moves it into the content area, and the event filter then keeps its geometry and the
 * box height in step. The adopting flag marks the box's own changes, so that they are not taken
 * for new content or a content resize.
 */
#include "gui/RollupBox.h"

#include "styles/Palette.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace Vorla::GUI {

void cAnimationHelper::updateCurrentValue(const QVariant& value)
{
    // Setting the start and end values also recomputes the current value while the animation is
    // stopped; without this check, that would already change the box height.
    if (state() != QAbstractAnimation::Running)
        return;
    if (auto* box = qobject_cast<RollupBox*>(parent()))
        box->setBoxHeight(value.toInt());
}

RollupBox::RollupBox(QWidget* parent)
    : QWidget(parent)
{
    // Keeps childEvent from taking the header, content area and line made below for content.
    adopting = true;
    heightAnimation = new cAnimationHelper(this);
    // InQuint starts slowly: halfway through the time only 1/32 of the way is done, so a fold from
    // 146 to 18 still stands at 142.
    heightAnimation->setEasingCurve(QEasingCurve::InQuint);

    header = new RollupHeaderWidget(this);
    header->setObjectName(QStringLiteral("__RollupHeader__"));
    // Fixed, because the header's minimum height serves as the folded height of the box in all
    // height sums.
    header->setFixedHeight(18);
    header->setAutoFillBackground(true);

    checkBox = new QCheckBox(header);
    checkBox->setChecked(true);
    checkBox->hide();
    captionLabel = new QLabel(header);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    captionLabel->setFont(bold);
    menuButton = new QToolButton(header);
    menuButton->setFocusPolicy(Qt::NoFocus);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->hide();
    expanderButton = new QToolButton(header);
    expanderButton->setCheckable(true);
    expanderButton->setFocusPolicy(Qt::NoFocus);
    // Set before toggled is connected, so the initial state does not run OnExpandToggled.
    expanderButton->setChecked(expanded);

    contentArea = new QWidget(this);
    contentArea->setContentsMargins(4, 4, 4, 4);
    contentArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentArea->setFocusPolicy(Qt::NoFocus);

    Vorla::Style::setIgnoreScale(this, true, false);
    applyHeaderPalette();

    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(10, 0, 10, 0);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(checkBox);
    headerLayout->addWidget(captionLabel);
    headerLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Preferred));
    headerLayout->addWidget(menuButton);
    headerLayout->addWidget(expanderButton);
    Vorla::Style::scaleLayout(headerLayout, Vorla::Style::scaleFactor());
    Vorla::Style::scaleWidget(header, false);

    auto* boxLayout = new QVBoxLayout(this);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    boxLayout->addWidget(header);
    if (Vorla::Style::isModernStyle()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setFixedHeight(1);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        boxLayout->addWidget(line);
    }
    boxLayout->addWidget(contentArea);

    setBoxHeight(currentHeight());
    Vorla::Style::setButtonIcon(expanderButton, QStringLiteral("Docking/expander"), QStringLiteral("None"));
    Vorla::Style::setButtonIcon(menuButton, QStringLiteral("Docking/menu_c"), QStringLiteral("None"));

    connect(expanderButton, &QToolButton::toggled, this, &RollupBox::OnExpandToggled);
    // Bound to clicked, not toggled, so that setChecked called from code does not emit
    // CheckClicked.
    connect(checkBox, &QCheckBox::clicked, this, [this](bool checked) {
        checkBox->setChecked(checked);
        contentArea->setEnabled(checked);
        emit CheckClicked(checked);
    });
    header->installEventFilter(this);
    contentArea->installEventFilter(this);
    // From here on, a widget created with the box as parent is adopted as content.
    adopting = false;
}

RollupBox::~RollupBox()
{
    // Ends a running fold first, so that no further height step reaches the box while it is taken
    // down.
    adopting = true;
    heightAnimation->stop();
}

QString RollupBox::text() const
{
    return captionLabel->text();
}

void RollupBox::setText(const QString& text)
{
    captionLabel->setText(text);
}

void RollupBox::applyHeaderPalette()
{
    QPalette palette = header->palette();
    const QColor text = Vorla::Style::extendedColor(Vorla::Style::ExtendedColorRole::RollupHeaderTextColor, QColor());
    const QColor fill = Vorla::Style::extendedColor(Vorla::Style::ExtendedColorRole::RollupHeaderColor,
                                                    palette.color(QPalette::Window));
    // All three groups get the same brushes, so the header looks the same in inactive windows and
    // when disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::WindowText, QBrush(text));
        palette.setBrush(group, QPalette::Window, QBrush(fill));
    }
    header->setPalette(palette);
}

// With a size hint of 120, no minimum height, margins of 4 and 4 and an 18 high header this gives
// 120 + 8 + 18 = 146; a minimum of 100 would win over the hint and give 126. Without content the
// margins are left out too, and the result equals the folded height.
int RollupBox::expandedHeight() const
{
    int h = 0;
    if (contentWidget) {
        const int m = contentWidget->minimumHeight();
        h += m > 0 ? m : contentWidget->sizeHint().height();
        const QMargins margins = contentArea->contentsMargins();
        h += margins.top() + margins.bottom();
    }
    return h + header->minimumHeight();
}

int RollupBox::currentHeight() const
{
    return expanded ? expandedHeight() : header->minimumHeight();
}

void RollupBox::setBoxHeight(int height)
{
    if (QWindow* native = windowHandle()) {
        // The minimum drops to 0 first, so that it never exceeds the new maximum when the box
        // shrinks.
        native->setMinimumHeight(0);
        native->setMaximumHeight(height);
    }
    setFixedHeight(height);
}

void RollupBox::setChecked(bool checked)
{
    checkBox->setChecked(checked);
    contentArea->setEnabled(checked);
}

void RollupBox::doExpand(bool val, bool animateIt)
{
    setExpanded(val, animateIt);
}

void RollupBox::doRollup(bool val, bool animateIt)
{
    setExpanded(!val, animateIt);
}

// Reached from the button's toggled signal and from a click on the header. expandClicked is
// emitted before the state changes, so receivers still read the old isExpanded(); setExpanded
// called from code emits expandChanged alone.
void RollupBox::OnExpandToggled(bool val)
{
    if (val == expanded)
        return;
    emit expandClicked(val);
    setExpanded(val, animate);
}

void RollupBox::setExpanded(bool expand, bool animateIt)
{
    // A call that repeats the current state is not dropped: it applies the height again without
    // animation and still emits expandChanged.
    const bool old = expanded;
    expanded = expand;
    {
        // Brings the button in line without its toggled signal, since this change may not come
        // from a click.
        const QSignalBlocker block(expanderButton);
        expanderButton->setChecked(expand);
    }
    // The navigator draws through the GPU: it is never squeezed step by
    // step, and is hidden while folded away.
    QWidget* navigator = findChild<QWidget*>(QStringLiteral("mainNavigator"));
    if (!expand && navigator) {
        navigator->hide();
        qWarning("mainNavigator hided");
    }
    // Must come before the new start and end values, which would otherwise move the box while the
    // old run is still active.
    heightAnimation->stop();
    const int folded = header->minimumHeight();
    const int unfolded = expandedHeight();
    const int from = expand ? folded : unfolded;
    const int to = expand ? unfolded : folded;
    const bool animated = old != expand && animateIt && !navigator;
    if (animated) {
        heightAnimation->setStartValue(from);
        heightAnimation->setEndValue(to);
        heightAnimation->start();
    } else {
        setBoxHeight(to);
        // Shown only after the box has its full height, the reverse of the order used for folding.
        if (expand && navigator) {
            navigator->show();
            qWarning("mainNavigator showed");
        }
    }
    // When animated is true this is emitted at the start of the run, so the box has not reached
    // its final height yet.
    emit expandChanged(expand, animated);
}

// ---- Content adoption ---------------------------------------------------------------------

void RollupBox::childEvent(QChildEvent* event)
{
    if (event->type() == QEvent::ChildAdded && !adopting && event->child()->isWidgetType()) {
        // The child is still being built when it is announced: take it over
        // once its construction is done.
        QPointer<QWidget> child = static_cast<QWidget*>(event->child());
        QMetaObject::invokeMethod(
            this,
            [this, child] {
                // By the time the queued call runs, the child may have been deleted or given
                // another parent; it is then left alone.
                if (child && child->parentWidget() == this)
                    adopt(child);
            },
            Qt::QueuedConnection);
        event->accept();
        return;
    }
    QWidget::childEvent(event);
}

// The box owns its content: a former content widget is detached and deleted later, so callers must
// not keep using it.
void RollupBox::adopt(QWidget* widget)
{
    adopting = true;
    if (QWidget* old = contentWidget.data(); old && old != widget) {
        old->removeEventFilter(this);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    contentWidget = widget;
    widget->setParent(contentArea);
    // Changing the parent hides a widget, so it has to be shown again.
    widget->show();
    widget->installEventFilter(this);
    if (expanded) {
        const int h = expandedHeight();
        // If the height already fits, setBoxHeight would cause no resize and the event filter
        // would not place the widget, so it is placed here. While collapsed nothing is done; the
        // resize on expanding places it.
        if (minimumHeight() == h && maximumHeight() == h)
            widget->setGeometry(contentArea->contentsRect());
        else
            setBoxHeight(h);
    }
    adopting = false;
}

// ---- Events ------------------------------------------------------------------------------------

bool RollupBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && header->isEnabled()) {
            OnExpandToggled(!expanded);
            return true;
        }
    }
    if (event->type() == QEvent::Resize && expanded) {
        const bool running = heightAnimation->state() == QAbstractAnimation::Running;
        if (watched == contentArea && contentWidget) {
            // The content area has no layout, so the content is fitted here. During an unfold it
            // keeps its geometry until the last step, where the current value equals the end
            // value, and is only uncovered rather than laid out at each step.
            if (!(running && heightAnimation->currentValue() != heightAnimation->endValue())) {
                adopting = true;
                contentWidget->setGeometry(contentArea->contentsRect());
                adopting = false;
                return true;
            }
        } else if (!adopting && watched == contentWidget.data() && !running) {
            // The content changed its own size, so the box follows. This is skipped for the box's
            // own setGeometry above, which would feed back into the height, and during a run,
            // whose steps it would disturb.
            setBoxHeight(expandedHeight());
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool RollupBox::event(QEvent* event)
{
    // A style change can arrive while the constructor is still running; the content area is
    // created after the header, so its presence means both can be used.
    if (event->type() == QEvent::StyleChange && contentArea) {
        applyHeaderPalette();
        Vorla::Style::updateGeometryRecursive(contentArea);
        // Comes after the geometry update, because a new style can change the size hints from
        // which the height is computed.
        setBoxHeight(currentHeight());
        if (contentWidget)
            contentWidget->update();
    }
    return QWidget::event(event);
}

} // namespace Vorla::GUI
