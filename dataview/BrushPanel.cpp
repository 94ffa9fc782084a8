// The brush's settings panel: a frameless pop-up at the pointer with the
// brush's parameter rows, closed through its answer filter.

#include "dataview/BrushTool.h"

#include "dataview/ImageWindow.h"
#include "gpu/DvLog.h"
#include "gui/ContextUiEvent.h"
#include "gui/PowerParam.h"
#include "gui/VorlaParam.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Vorla {

QWidget* BrushTool::GetContextUI() { return panel.data(); }

void BrushTool::ExecContextUI()
{
    qCDebug(GPU::dvLogCategory, "ExecContextUI()\n");
    QWidget* frame = GetContextUI();
    if (!frame)
        return;
    // Taken before the panel can change anything, since its rows write to the brush at once and a
    // cancel has to bring these values back.
    SaveContextValues();
    if (panelFilter) {
        // The same filter serves again if the panel is reopened, so its state from the last use is
        // cleared.
        panelFilter->done = false;
        panelFilter->dragging = false;
    }
    frame->setProperty("ContextUI", true);

    // At the pointer, pulled left or up so that it fits on its screen.
    const QPoint p = QCursor::pos() - QPoint(2, 2);
    const QSize hint = frame->sizeHint();
    const QSize least = frame->minimumSize();
    const int w = std::max(hint.width(), least.width());
    const int h = std::max(hint.height(), least.height());
    // No screen is found when the point lies in a gap between monitors or just off an edge; the
    // primary screen then sets the limits.
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    int x = p.x();
    int y = p.y();
    if (screen) {
        const QRect a = screen->availableGeometry();
        // QRect::right() is the last column inside the rectangle. On a screen with columns 0 to
        // 1919, a panel 200 wide starts at 1718 at the latest and ends at 1917.
        x = std::min(x, a.right() - w - 1);
        y = std::min(y, a.bottom() - h - 1);
    }
    frame->move(x, y);
    frame->show();
    frame->activateWindow();
}

QWidget* BrushTool::MakeContextFrame()
{
    if (!toolWindow)
        return nullptr;
    auto* frame = new QWidget(toolWindow, Qt::Popup | Qt::FramelessWindowHint);
    frame->setMinimumWidth(200);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // FinishContextFrame casts the frame's layout to QBoxLayout, so this must stay a box layout.
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    return frame;
}

PowerParam* BrushTool::AddSizeRow(QWidget* frame)
{
    auto* row = new PowerParam(frame);
    row->setRange(minSize, maxSize, 100);
    row->setCalcDelay(200);
    // The row starts from the brush's present value; from then on its changes go straight to
    // setBrushSize, which clamps them and redraws the outline.
    row->setValue(size);
    connect(row, &PowerParam::valueChanged, this, &BrushTool::setBrushSize);
    frame->layout()->addWidget(row);
    sizeRow = row;
    return row;
}

VorlaParam* BrushTool::AddHardnessRow(QWidget* frame)
{
    auto* row = new VorlaParam(frame);
    row->setRange(0, 100);
    row->setCalcDelay(200);
    row->setIntValue(innerSize);
    connect(row, QOverload<int>::of(&VorlaParam::valueChanged), this, &BrushTool::setInnerSize);
    frame->layout()->addWidget(row);
    hardnessRow = row;
    return row;
}

// Rows appear in the order they are added. The result is null without a window, and the caller
// must check that before passing it to FinishContextFrame.
QWidget* BrushTool::MakeStrengthBrushFrame()
{
    QWidget* frame = MakeContextFrame();
    if (!frame)
        return nullptr;
    AddSizeRow(frame);
    AddHardnessRow(frame);
    AddStrengthRow(frame);
    return frame;
}

VorlaParam* BrushTool::AddStrengthRow(QWidget* frame)
{
    auto* row = new VorlaParam(frame);
    row->setRange(1, 100);
    // The brush keeps strength as a fraction and the row shows percent. Rounding matters because a
    // value such as 0.29 has no exact float, and truncation could show 28.
    row->setIntValue(int(std::lround(strength * 100.0f)));
    connect(row, QOverload<int>::of(&VorlaParam::valueChanged), this, &BrushTool::setStrength);
    frame->layout()->addWidget(row);
    strengthRow = row;
    return row;
}

// Call this once the rows are in, as the button goes below whatever the layout already holds. The
// frame must come from MakeContextFrame. Storing panel and panelFilter is what lets ExecContextUI
// find the panel and AcceptContextUI take it apart.
void BrushTool::FinishContextFrame(QWidget* frame)
{
    auto* button = new QPushButton(frame);
    static_cast<QBoxLayout*>(frame->layout())->addWidget(button, 0, Qt::AlignRight);
    connect(button, &QPushButton::clicked, this, &BrushTool::setDefaults);
    defaultButton = button;

    auto* filter = new GUI::ContextUiEvent(toolWindow);
    filter->done = false;
    filter->dragging = false;
    frame->installEventFilter(filter);
    connect(filter, &GUI::ContextUiEvent::accept, this, &BrushTool::AcceptContextUI);
    panelFilter = filter;
    panel = frame;
    // Runs last because it puts text on the widgets through the pointers stored above.
    Retranslate();
}

// Also runs on a language change, when there may be no panel; the row pointers are then null and
// nothing happens.
void BrushTool::Retranslate()
{
    // The rows every brush shares; a brush words its own rows, and may
    // word these differently, after this.
    if (sizeRow) {
        sizeRow->setText(QCoreApplication::translate("Brushes", "Brush size, px"));
        sizeRow->setStatusTip(QCoreApplication::translate("Brushes", "BRUSH_SIZE_PARAM_HINT"));
    }
    if (hardnessRow) {
        hardnessRow->setText(QCoreApplication::translate("Brushes", "Hardness, %", "Common"));
        hardnessRow->setStatusTip(QCoreApplication::translate("Brushes", "All_HINT_Hardness", "Common"));
    }
    if (defaultButton)
        defaultButton->setText(QCoreApplication::translate("OptionsUIClass", "Default"));
}

void BrushTool::SaveContextValues()
{
    savedSize = size;
    savedInnerSize = innerSize;
    savedStrength = strength;
}

// Covers just the three values saved by SaveContextValues. The caller redraws the outline.
void BrushTool::RestoreContextValues()
{
    size = savedSize;
    innerSize = savedInnerSize;
    strength = savedStrength;
}

void BrushTool::ShowValuesInPanel()
{
    if (sizeRow)
        sizeRow->setValue(size);
    if (hardnessRow)
        hardnessRow->setIntValue(innerSize);
    if (strengthRow)
        strengthRow->setIntValue(int(std::lround(strength * 100.0f)));
}

void BrushTool::setDefaults()
{
    // The default is clamped to the brush's own range: with a maximum of 60 the size becomes 60.
    size = qBound(minSize, 100, maxSize);
    innerSize = 50;
    UpdateOutline();
    // The values were set past the rows, which would otherwise go on showing the old ones.
    ShowValuesInPanel();
}

// Ends a panel session. On acceptance there is nothing to store, since the rows have already
// changed the brush; on a cancel the saved values return. Either way the panel is dismantled.
void BrushTool::AcceptContextUI(bool ok)
{
    if (!ok) {
        RestoreContextValues();
        UpdateOutline();
    }
    if (GUI::ContextUiEvent* filter = panelFilter.data()) {
        if (panel)
            panel->removeEventFilter(filter);
        filter->setParent(nullptr);
        // The filter is the sender of the signal being handled here, so it must outlive this call;
        // the event loop deletes it later.
        filter->deleteLater();
    }
    if (panel)
        panel->deleteLater();
    // The next opening builds a new panel.
    panelFilter = nullptr;
    panel = nullptr;
    sizeRow = nullptr;
    hardnessRow = nullptr;
    strengthRow = nullptr;
    defaultButton = nullptr;
}

} // namespace Vorla
