/*
 * Builds the whole widget tree of the filter window in one pass and then fills in its translatable
 * texts. setupUi works from the outside in: each container is made first, its layout next, then
 * the children, which are added in the order they appear on screen. The small helpers at the top
 * give separators, tool buttons and hint boxes their common properties. Widgets are freed through
 * Qt's parent chain, so nothing is deleted here. No signal is connected either; the window class
 * that inherits these members has to do that after setupUi has run.
 */
#include "app/PluginUIForm.h"

#include "app/CalmoraUI.h"
#include "app/FormShaping.h"
#include "dataview/ImageWindow.h"
#include "dataview/Navigator.h"
#include "gui/RollupBar.h"
#include "gui/RollupBox.h"
#include "gui/VorlaComboBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Ui::Forms::named;
using Ui::Forms::shape;

// Makes a separator line, horizontal or vertical by the frame shape passed in. Inside this
// function the parameter hides the layout helper of the same name, so that helper cannot be called
// here. The caller still has to add the line to a layout.
QFrame* lineFrame(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* line = named(new QFrame(parent), name);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Every button of the window is a tool button without keyboard focus that
// rises under the pointer.
QToolButton* toolButton(QWidget* parent, const char* name)
{
    auto* button = named(new QToolButton(parent), name);
    // A click leaves the keyboard focus where it was, for example in the image view or in a preset
    // name being typed.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

// A tool of the strip: checkable, at least 29 x 29.
QToolButton* toolStripButton(QWidget* parent, QVBoxLayout* layout, const char* name)
{
    QToolButton* button = toolButton(parent, name);
    // Checkable buttons do not exclude each other unless they are grouped, and no group is made
    // here. Keeping a single tool checked is therefore up to the code that handles the clicks.
    button->setCheckable(true);
    button->setMinimumSize(29, 29);
    // The button is appended, so the order of the calls is the order in the strip from top to
    // bottom.
    layout->addWidget(button);
    return button;
}

// Makes a text box that only displays: the user cannot edit it, and it never takes the keyboard
// focus by click or Tab. Size limits differ between the two hint boxes and are left to the caller.
QTextEdit* hintBox(QWidget* parent, const char* name)
{
    auto* box = named(new QTextEdit(parent), name);
    box->setReadOnly(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

// Creates every widget and layout of the form and must run before any member pointer is used,
// retranslateUi included. Call it once per window, since a second call would overwrite the
// pointers with a new tree.
void Ui_PluginUIClass::setupUi(QMainWindow* window)
{
    // A name the caller has already given the window is kept, so style rules or lookups that use
    // it still work.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("PluginUIClass"));
    window->resize(750, 600);
    // The minimum equals the initial size, so the user can only enlarge the window from here.
    window->setMinimumSize(750, 600);

    centralwidget = named(new QWidget(window), "centralwidget");
    // A layout constructed with a widget installs itself on that widget. Those made without one
    // further down get their owner only through addLayout.
    vboxLayout = shape(new QVBoxLayout(centralwidget), "vboxLayout", 0, 0, 0, 0, 0);

    topRollup = named(new Vorla::GUI::RollupBar(centralwidget), "topRollup");
    topRollup->setMinimumHeight(16);
    vboxLayout->addWidget(topRollup);

    // ---- top bar ----------------------------------------------------------
    serviceTopPanel = named(new QFrame(centralwidget), "serviceTopPanel");
    serviceTopPanel->setFrameShape(QFrame::NoFrame);
    hboxLayout = shape(new QHBoxLayout(serviceTopPanel), "hboxLayout", 0, 6, 0, 6, 0);
    btnLink = toolButton(serviceTopPanel, "btnLink");
    hboxLayout->addWidget(btnLink);

    // A nested layout is no widget, so its buttons take the top panel as their parent.
    horizontalLayout_2 = shape(new QHBoxLayout(), "horizontalLayout_2", 6, 6, 0, 10, 0);
    btnFileLoad = toolButton(serviceTopPanel, "btnFileLoad");
    btnFileSave = toolButton(serviceTopPanel, "btnFileSave");
    btnPrint = toolButton(serviceTopPanel, "btnPrint");
    horizontalLayout_2->addWidget(btnFileLoad);
    horizontalLayout_2->addWidget(btnFileSave);
    horizontalLayout_2->addWidget(btnPrint);
    // The expanding spacer takes the free width, which keeps the file buttons at the left and
    // pushes the preset and batch buttons to the right.
    horizontalLayout_2->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnLoadPresets = toolButton(serviceTopPanel, "btnLoadPresets");
    btnSavePresets = toolButton(serviceTopPanel, "btnSavePresets");
    btnBatch = toolButton(serviceTopPanel, "btnBatch");
    horizontalLayout_2->addWidget(btnLoadPresets);
    horizontalLayout_2->addWidget(btnSavePresets);
    horizontalLayout_2->addWidget(btnBatch);
    hboxLayout->addLayout(horizontalLayout_2);

    // The pair sits in a widget of its own instead of a nested layout, so both buttons can be
    // hidden or disabled with one call.
    undoRedoButtons = named(new QWidget(serviceTopPanel), "undoRedoButtons");
    undoRedoLayout = shape(new QHBoxLayout(undoRedoButtons), "undoRedoLayout", 6, 0, 0, 0, 0);
    btnUndo = toolButton(undoRedoButtons, "btnUndo");
    btnRedo = toolButton(undoRedoButtons, "btnRedo");
    undoRedoLayout->addWidget(btnUndo);
    undoRedoLayout->addWidget(btnRedo);
    hboxLayout->addWidget(undoRedoButtons);

    verticalLayout_10 = shape(new QVBoxLayout(), "verticalLayout_10", 0, 0, 0, 0, 0);
    btnTopbarMaxi = toolButton(serviceTopPanel, "btnTopbarMaxi");
    spacerWidget = named(new QWidget(serviceTopPanel), "spacerWidget");
    // Expanding in height, this empty widget holds one button at the top edge of the bar and the
    // other at the bottom.
    spacerWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    btnTopbarMini = toolButton(serviceTopPanel, "btnTopbarMini");
    verticalLayout_10->addWidget(btnTopbarMaxi);
    verticalLayout_10->addWidget(spacerWidget);
    verticalLayout_10->addWidget(btnTopbarMini);
    hboxLayout->addLayout(verticalLayout_10);

    rightTopPanelFrame = named(new QFrame(serviceTopPanel), "rightTopPanelFrame");
    rightTopPanelFrame->setFrameShape(QFrame::NoFrame);
    // Stays 5 below the 290 of the right column, so the group cannot grow wider than the column
    // beneath it.
    rightTopPanelFrame->setMaximumWidth(285);
    rightButtonsLayout = shape(new QHBoxLayout(rightTopPanelFrame), "rightButtonsLayout", 4, 0, 0, 0, 0);
    btnRun = toolButton(rightTopPanelFrame, "btnRun");
    // Checkable, unlike the other top bar buttons: a click toggles a state that lasts, so code
    // that reacts to it must also keep that state right.
    btnRun->setCheckable(true);
    btnOK = toolButton(rightTopPanelFrame, "btnOK");
    rightButtonsLayout->addWidget(btnRun);
    rightButtonsLayout->addWidget(btnOK);
    rightButtonsLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnInfo = toolButton(rightTopPanelFrame, "btnInfo");
    btnHelp = toolButton(rightTopPanelFrame, "btnHelp");
    btnOption = toolButton(rightTopPanelFrame, "btnOption");
    rightButtonsLayout->addWidget(btnInfo);
    rightButtonsLayout->addWidget(btnHelp);
    rightButtonsLayout->addWidget(btnOption);
    hboxLayout->addWidget(rightTopPanelFrame);
    vboxLayout->addWidget(serviceTopPanel);

    topLine = lineFrame(centralwidget, "topLine", QFrame::HLine);
    topLine->setFixedHeight(2);
    vboxLayout->addWidget(topLine);

    // ---- tools, view and the right column -------------------------------------
    mainWindowWidget = named(new QWidget(centralwidget), "mainWindowWidget");
    hboxLayout2 = shape(new QHBoxLayout(mainWindowWidget), "hboxLayout2", 0, 0, 0, 0, 0);

    frame = named(new QFrame(mainWindowWidget), "frame");
    frame->setFrameShape(QFrame::NoFrame);
    frameLayout = shape(new QHBoxLayout(frame), "frameLayout", 0, 0, 0, 0, 0);

    toolsPanel = named(new QFrame(frame), "toolsPanel");
    // The buttons need at least 29, which leaves 4 of the 33 for margins and frame. A larger
    // button minimum needs a wider strip.
    toolsPanel->setFixedWidth(33);
    toolsLayout = shape(new QVBoxLayout(toolsPanel), "toolsLayout", 0, 1, 0, 0, 0);
    line_3 = lineFrame(toolsPanel, "line_3", QFrame::HLine);
    toolsLayout->addWidget(line_3);
    // The tools are split over two frames so that each group can be shown or hidden as a whole.
    frameBeforeTools = named(new QFrame(toolsPanel), "frameBeforeTools");
    beforeToolsLayout = shape(new QVBoxLayout(frameBeforeTools), "beforeToolsLayout", 1, 1, 0, 1, 0);
    btnMoveTool = toolStripButton(frameBeforeTools, beforeToolsLayout, "btnMoveTool");
    btnCropTool = toolStripButton(frameBeforeTools, beforeToolsLayout, "btnCropTool");
    toolsLayout->addWidget(frameBeforeTools);
    line_2 = lineFrame(toolsPanel, "line_2", QFrame::HLine);
    toolsLayout->addWidget(line_2);
    frameAfterTools = named(new QFrame(toolsPanel), "frameAfterTools");
    afterToolsLayout = shape(new QVBoxLayout(frameAfterTools), "afterToolsLayout", 1, 1, 0, 1, 0);
    btnSmudgeTool = toolStripButton(frameAfterTools, afterToolsLayout, "btnSmudgeTool");
    btnHistoryTool = toolStripButton(frameAfterTools, afterToolsLayout, "btnHistoryTool");
    btnDenoiseTool = toolStripButton(frameAfterTools, afterToolsLayout, "btnDenoiseTool");
    btnHandTool = toolStripButton(frameAfterTools, afterToolsLayout, "btnHandTool");
    btnZoomTool = toolStripButton(frameAfterTools, afterToolsLayout, "btnZoomTool");
    toolsLayout->addWidget(frameAfterTools);
    line_4 = lineFrame(toolsPanel, "line_4", QFrame::HLine);
    toolsLayout->addWidget(line_4);
    // Takes the spare height below the last line, so the tools stay packed at the top when the
    // window grows.
    toolsLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    frameLayout->addWidget(toolsPanel);

    maskLine = lineFrame(frame, "maskLine", QFrame::VLine);
    frameLayout->addWidget(maskLine);

    mainViewLayout = shape(new QVBoxLayout(), "mainViewLayout", 0, 0, 0, 0, 0);
    mainView = named(new Vorla::DataView::ImageWindow(frame), "mainView");
    // The view grows in both directions and so receives the space that the fixed-width strip and
    // right column do not use.
    mainView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The view accepts focus by wheel, click and Tab, so key events can reach it after the user
    // has merely scrolled over it.
    mainView->setFocusPolicy(Qt::WheelFocus);
    mainViewLayout->addWidget(mainView);
    line_left_bottom = lineFrame(frame, "line_left_bottom", QFrame::HLine);
    mainViewLayout->addWidget(line_left_bottom);
    PLtextInfo2 = hintBox(frame, "PLtextInfo2");
    PLtextInfo2->setMinimumWidth(75);
    // The cap keeps a long hint from taking height from the image; longer text scrolls inside the
    // box.
    PLtextInfo2->setMaximumHeight(75);
    mainViewLayout->addWidget(PLtextInfo2);
    frameLayout->addLayout(mainViewLayout);
    hboxLayout2->addWidget(frame);

    line = lineFrame(mainWindowWidget, "line", QFrame::VLine);
    hboxLayout2->addWidget(line);

    frameRight = named(new QFrame(mainWindowWidget), "frameRight");
    frameRight->setFrameShape(QFrame::NoFrame);
    // A fixed width sends every change of the window's width to the image side. At the minimum
    // window width of 750 about 460 remain for the tool strip, the view and the dividers.
    frameRight->setFixedWidth(290);
    gridLayout = shape(new QGridLayout(frameRight), "gridLayout", 0, 0, 0, 0, 0);

    boxNavigator = named(new Vorla::GUI::RollupBox(frameRight), "boxNavigator");
    boxNavigator->setMinimumHeight(18);
    // Made with the box as parent, the navigator becomes its content.
    mainNavigator = named(new Vorla::DataView::Navigator(boxNavigator), "mainNavigator");
    mainNavigator->setMinimumSize(200, 180);
    // Only the box goes into the grid; the navigator is already inside it and must not be added
    // here as well.
    gridLayout->addWidget(boxNavigator, 0, 0);
    line_under_nav = lineFrame(frameRight, "line_under_nav", QFrame::HLine);
    line_under_nav->setFixedHeight(2);
    gridLayout->addWidget(line_under_nav, 1, 0);

    scrollArea = named(new QScrollArea(frameRight), "scrollArea");
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Without a horizontal bar, content wider than the viewport would be cut off with no way to
    // reach it. The widths set for the stack below have to respect that.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the scroll area fit the contents to its viewport; otherwise they would keep their own
    // size and not follow the column.
    scrollArea->setWidgetResizable(true);
    // Has no parent yet; setWidget below takes ownership.
    scrollAreaWidgetContents = named(new QWidget(), "scrollAreaWidgetContents");
    verticalLayout_5 = shape(new QVBoxLayout(scrollAreaWidgetContents), "verticalLayout_5", 0, 0, 0, 0, 0);

    stackedParams = named(new QStackedWidget(scrollAreaWidgetContents), "stackedParams");
    // The range of 270 to 290 matches the column of 290: at full width the panel fills it, and
    // when a vertical scroll bar appears the panel can give up to 20 for it.
    stackedParams->setMinimumWidth(270);
    stackedParams->setMaximumWidth(290);
    pageParams = named(new QWidget(), "pageParams");
    pageParamsLayout = shape(new QVBoxLayout(pageParams), "pageParamsLayout", 4, 6, 6, 6, 0);
    framePresets = named(new QFrame(pageParams), "framePresets");
    presetsLayout = shape(new QGridLayout(framePresets), "presetsLayout", 4, 0, 0, 0, 4);
    presetBlock = named(new QLabel(framePresets), "presetBlock");
    // A copy of the label's own font is changed, so family and size stay as inherited and only the
    // weight differs.
    QFont bold = presetBlock->font();
    bold.setBold(true);
    presetBlock->setFont(bold);
    // The label and the combo box each span all three columns, one for each of the buttons in row
    // 2.
    presetsLayout->addWidget(presetBlock, 0, 0, 1, 3);
    comboPresets = named(new VorlaComboBox(framePresets), "comboPresets");
    comboPresets->setMaxVisibleItems(50);
    // When the box is editable, Enter would by default add the typed text as a new item. That
    // would put the combo box out of step with the list of presets, so entries come only from
    // code.
    comboPresets->setInsertPolicy(QComboBox::NoInsert);
    presetsLayout->addWidget(comboPresets, 1, 0, 1, 3);
    savePreset = named(new QPushButton(framePresets), "savePreset");
    deletePreset = named(new QPushButton(framePresets), "deletePreset");
    resetParam = named(new QPushButton(framePresets), "resetParam");
    // Push buttons normally take focus on a click. With this off, pressing one while a preset name
    // is being typed does not move the focus out of the combo box.
    for (QPushButton* b : {savePreset, deletePreset, resetParam})
        b->setFocusPolicy(Qt::NoFocus);
    presetsLayout->addWidget(savePreset, 2, 0);
    presetsLayout->addWidget(deletePreset, 2, 1);
    presetsLayout->addWidget(resetParam, 2, 2);
    pageParamsLayout->addWidget(framePresets);
    line_5 = lineFrame(pageParams, "line_5", QFrame::HLine);
    pageParamsLayout->addWidget(line_5);
    denoisePanel = named(new CalmoraUI(pageParams), "denoisePanel");
    denoisePanel->setMinimumHeight(50);
    pageParamsLayout->addWidget(denoisePanel);
    // Absorbs leftover height so that the presets and settings stay at the top of the page.
    pageParamsLayout->addStretch(1);
    // The first page added gets index 0 and becomes the current one, so the window opens on the
    // settings. Swapping the two addWidget calls would change both the start page and the indexes.
    stackedParams->addWidget(pageParams);
    pageCrop = named(new QWidget(), "pageCrop");
    pageCropLayout = shape(new QVBoxLayout(pageCrop), "pageCropLayout", 0, 0, 0, 0, 0);
    // Nothing is placed inside this widget here; it only reserves the content area of the second
    // page.
    cropToolWidget = named(new QWidget(pageCrop), "cropToolWidget");
    pageCropLayout->addWidget(cropToolWidget);
    stackedParams->addWidget(pageCrop);
    verticalLayout_5->addWidget(stackedParams);

    line_bottom = lineFrame(scrollAreaWidgetContents, "line_bottom", QFrame::HLine);
    verticalLayout_5->addWidget(line_bottom);
    // The hints lie inside the scrolled contents, below the pages, and so scroll together with the
    // settings.
    frameHints = named(new QFrame(scrollAreaWidgetContents), "frameHints");
    frameHints->setMinimumHeight(40);
    hintsLayout = shape(new QVBoxLayout(frameHints), "hintsLayout", 0, 0, 0, 0, 0);
    PLtextInfo = hintBox(frameHints, "PLtextInfo");
    hintsLayout->addWidget(PLtextInfo);
    verticalLayout_5->addWidget(frameHints);
    // Called only after the contents have their layout: a layout set on them later could leave
    // them invisible.
    scrollArea->setWidget(scrollAreaWidgetContents);
    gridLayout->addWidget(scrollArea, 2, 0);
    // Only the row of the scroll area stretches. The navigator and the line keep their height, and
    // whatever the navigator box gives up or takes changes the height of the settings area.
    gridLayout->setRowStretch(2, 1);
    hboxLayout2->addWidget(frameRight);

    // The stretch of 1 gives all spare height to the main part, while the rollup, the top bar and
    // the line keep theirs.
    vboxLayout->addWidget(mainWindowWidget, 1);
    window->setCentralWidget(centralwidget);
    // Set outside retranslateUi, so refreshing the texts does not overwrite a title that was set
    // later.
    window->setWindowTitle(QStringLiteral("Calmora"));

    // Must come last, because it dereferences buttons, the view and the preset widgets made above.
    retranslateUi(window);
}

// Sets texts only and creates nothing, so it can run again whenever the language changes, provided
// setupUi has run. The window argument is unused. The context string must match the one in the
// translation files, or the lookups fail.
void Ui_PluginUIClass::retranslateUi(QMainWindow*)
{
    // The third argument tells this entry apart from the same words used elsewhere in this
    // context; changing it breaks the match with an existing translation.
    btnLoadPresets->setToolTip(QCoreApplication::translate("PluginUIClass", "Import presets", "TOOLTIP"));
    // The source text is a key rather than a sentence. Qt returns the source text when it finds no
    // translation, so even English needs an entry for this key, or the key itself is displayed.
    btnLoadPresets->setStatusTip(QCoreApplication::translate("PluginUIClass", "BTN_LOAD_PRESET_HINT"));
    btnSavePresets->setToolTip(QCoreApplication::translate("PluginUIClass", "Export presets", "TOOLTIP"));
    btnSavePresets->setStatusTip(QCoreApplication::translate("PluginUIClass", "BTN_SAVE_PRESET_HINT"));
    mainView->setStatusTip(QCoreApplication::translate("PluginUIClass", "MAINVIEW_HINT"));
    presetBlock->setText(QCoreApplication::translate("PluginUIClass", "Presets"));
    comboPresets->setStatusTip(QCoreApplication::translate("PluginUIClass", "button preset list TEXT hint"));
    savePreset->setText(QCoreApplication::translate("PluginUIClass", "Save"));
    savePreset->setStatusTip(QCoreApplication::translate("PluginUIClass", "button save preset TEXT hint"));
    deletePreset->setText(QCoreApplication::translate("PluginUIClass", "Delete"));
    deletePreset->setStatusTip(QCoreApplication::translate("PluginUIClass", "button delete preset TEXT hint"));
    resetParam->setText(QCoreApplication::translate("PluginUIClass", "Reset"));
    resetParam->setStatusTip(QCoreApplication::translate("PluginUIClass", "button reset preset TEXT hint"));
}
