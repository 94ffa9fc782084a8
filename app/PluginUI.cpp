// Before Qt: the host suite tables have members named "slots".
#include "hostbridge/HostCalls.h"

#include "app/PluginUI.h"

#include "app/CalmoraActionSet.h"
#include "app/CalmoraUI.h"
#include "app/NewsButton.h"
#include "app/NewsWidgetsContainer.h"
#include "app/Notifications.h"
#include "app/PluginUIThreads.h"
#include "app/ShortcutRegistry.h"
#include "app/UiDriver.h"
#include "dataview/EvalProgressBar.h"
#include "dataview/ImageWindow.h"
#include "dataview/Navigator.h"
#include "dataview/SplitPanel.h"
#include "filter/CalcThread.h"
#include "filter/SettingsCompare.h"
#include "gpu/FastViewport.h"
#include "gpu/ZoomSteps.h"
#include "gui/CommonText.h"
#include "gui/PopupDialog.h"
#include "gui/QuitDialog.h"
#include "gui/RollupBar.h"
#include "gui/RollupBox.h"
#include "gui/VorlaComboBox.h"
#include "hostbridge/HostPlanes.h"
#include "kernel/Product.h"
#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"
#include "nn/FrameworkStart.h"
#include "styles/Palette.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// Written through resultCode_ at the end of construction, so a window closed without a successful
// apply leaves this non-zero code behind. closeEvent reads 0 in the same place as "already
// applied".
constexpr int16_t kResultCancelled = -128;

// Searched for literally, case and spacing included, in the translated hints. The start text and
// the status tips swap it for a colour that suits the style; a hint whose heading tag is spelled
// differently keeps its own colour.
const char kHintHeading[] = "<FONT COLOR=\"#18115A\">";

// A layout's margins and spacing as design values at scale 1, applied at the
// current scale; the styles rescale them from these values later.
void setDesignSpacing(QLayout* layout, const QMargins& margins, int spacing)
{
    // The casts cut fractions off: at scale 1.5 a left margin of 11 becomes 16 (16.5 cut) and a
    // spacing of 6 becomes 9.
    const double s = Style::scaleFactor();
    // The QRect is just a carrier for four numbers. Its x, y, width and height hold left, top,
    // right and bottom, so a reader of the property must take the right margin from width(), not
    // from right(). The unscaled values are stored, since scaling an already scaled margin again
    // would add up rounding errors.
    layout->setProperty("MarginsScaled", QRect(margins.left(), margins.top(), margins.right(), margins.bottom()));
    layout->setProperty("SpacingScaled", spacing);
    layout->setContentsMargins(int(margins.left() * s), int(margins.top() * s), int(margins.right() * s),
                               int(margins.bottom() * s));
    layout->setSpacing(int(spacing * s));
}

// The mask must match a model exactly. Red and green without blue, or RGB with one more colour
// channel, gives "Unknown". Callers pass the mask reduced to colour channels, so that an alpha
// channel does not spoil the match.
QString colourModelName(uint32_t colourChannels)
{
    if (colourChannels == channelBit(ChannelId_Gray))
        return QStringLiteral("Gray");
    if (colourChannels == (channelBit(ChannelId_Red) | channelBit(ChannelId_Green) | channelBit(ChannelId_Blue)))
        return QStringLiteral("RGB");
    if (colourChannels == (channelBit(ChannelId_Cyan) | channelBit(ChannelId_Magenta) | channelBit(ChannelId_Yellow) |
                           channelBit(ChannelId_Black)))
        return QStringLiteral("CMYK");
    if (colourChannels == (channelBit(ChannelId_L) | channelBit(ChannelId_A) | channelBit(ChannelId_B)))
        return QStringLiteral("Lab");
    return QStringLiteral("Unknown");
}

// Bits per channel as shown in the window title; float samples count as 32.
QString depthName(ChannelType type)
{
    switch (type) {
    case ChannelType_UInt8:
        return QStringLiteral("8");
    case ChannelType_UInt16:
        return QStringLiteral("16");
    case ChannelType_Float:
        return QStringLiteral("32");
    default:
        return QStringLiteral("Unknown");
    }
}

} // namespace

// ---- construction -----------------------------------------------------------

PluginUI::PluginUI(QWidget* parent, FilterRecord* filterRecord, int16_t* resultCode)
    : QMainWindow(parent), filterRecord_(filterRecord), resultCode_(resultCode)
{
    qWarning("PU.1+");
    if (!VorlaApplication::instance())
        throw std::runtime_error("PluginUI needs the application object");

    // 2. No presets until the lists are read.
    presets_.clear();
    // -1 stands for "no preset chosen", here and in setFilterSettings, and is also the index that
    // leaves the preset list without a selection.
    currentPreset = -1;
    qWarning("PU.2");

    // 3. The commands and the news feed.
    actions_ = new TCalmoraActionSet(this);
    // Created without a parent, so no Qt parent deletes it; the destructor does so by hand.
    notifications_ = new GUI::Notifications();
    qWarning("PU.3");

    // 4-5. Every key of the window lives in the root group.
    SettingsGroupRW store = settings();
    qWarning("PU.4");
    // Creates the form's widgets. The steps below use them directly, so nothing that touches a
    // button, panel or view may move above this call.
    setupUi(this);
    qWarning("PU.4");

    // 6.
    if (store.contains(QStringLiteral("geometry")))
        restoreGeometry(store.value(QStringLiteral("geometry")).toByteArray());

    // 7. The top bar's look; its height is the style's, never rescaled.
    Style::setButtonShape(serviceTopPanel, QStringLiteral("TopBar"));
    Style::setIgnoreScale(serviceTopPanel, true, false);
    style()->unpolish(serviceTopPanel);
    style()->polish(serviceTopPanel);
    qWarning("PU.7");

    // 8. The roll-up bar holds the top bar.
    const bool locked = store.value(QStringLiteral("Topbar/LockPanel"), true).toBool();
    const bool expanded = store.value(QStringLiteral("Topbar/isExpanded"), true).toBool();
    topRollup->setArea(Qt::TopDockWidgetArea);
    topRollup->setRollupButtons(btnTopbarMini, btnTopbarMaxi);
    topRollup->setWidget(serviceTopPanel);
    // A locked bar gets no roll-up and is opened whatever was stored: with LockPanel true and
    // isExpanded false it still comes up open. Otherwise the user would face a closed bar with no
    // means to open it.
    topRollup->setRollupEnabled(!locked);
    topRollup->setExpanded(locked || expanded);
    qWarning("PU.8");

    // 9. The navigator box.
    mainNavigator->SetCaptionVisible(false);
    boxNavigator->contentAreaWidget()->setContentsMargins(1, 5, 3, 3);
    boxNavigator->setText(QCoreApplication::translate("Vorla::DataView::Navigator", "Navigator"));
    boxNavigator->setExpanded(store.value(QStringLiteral("boxNavgExpanded"), true).toBool(), false);

    // 10. Separators.
    for (QFrame* separator : {line, maskLine, line_2, line_3, line_4, line_bottom, line_left_bottom})
        Style::makeSeparatorLine(separator, true);
    Style::setIgnoreScale(topLine, true, false);
    Style::setIgnoreScale(line_under_nav, true, false);
    for (QTextEdit* hints : {PLtextInfo, PLtextInfo2})
        hints->setFrameStyle(QFrame::NoFrame | QFrame::Plain);

    // 11. Icons.
    const struct {
        QToolButton* button;
        const char* icon;
    } topBarIcons[] = {
        {btnLink, "topbar/click_me"},        {btnFileLoad, "topbar/open"}, {btnFileSave, "topbar/save"},
        {btnPrint, "topbar/print"},          {btnLoadPresets, "topbar/load_preset"},
        {btnSavePresets, "topbar/save_preset"}, {btnUndo, "topbar/undo"}, {btnRedo, "topbar/redo"},
        {btnBatch, "topbar/batch"},          {btnRun, "topbar/run"},       {btnOK, "topbar/ok"},
        {btnOption, "topbar/settings"},      {btnInfo, "topbar/info"},     {btnHelp, "topbar/help"},
    };
    // The top bar's buttons were polished with the bar in step 8, before
    // they had icons: their icon size is set here as a later polish sets it,
    // or the icons would shrink to the default size until the next change
    // of style.
    for (const auto& b : topBarIcons) {
        Style::setButtonIcon(b.button, QString::fromLatin1(b.icon), QStringLiteral("None"));
        Style::setButtonShape(b.button, QStringLiteral("None"));
    }
    const struct {
        QToolButton* button;
        const char* icon;
    } toolIcons[] = {
        {btnMoveTool, "tools/ns_preview"},        {btnSmudgeTool, "tools/smudge"},
        {btnHistoryTool, "tools/history_brush"}, {btnDenoiseTool, "tools/magic_blur"},
        {btnCropTool, "tools/crop"},              {btnHandTool, "tools/hand"},
        {btnZoomTool, "tools/zoom"},
    };
    for (const auto& b : toolIcons)
        Style::setButtonIcon(b.button, QString::fromLatin1(b.icon), QStringLiteral("ToolType"));

    // 12. Commands of the top bar.
    attachActionToButton(actions_->homePageAction(), btnLink);
    attachActionToButton(actions_->aboutAction(), btnInfo);
    attachActionToButton(actions_->helpAction(), btnHelp);
    attachActionToButton(actions_->applyAction(), btnOK, this, SLOT(saveChanges()));
    attachActionToButton(actions_->runAction(), btnRun, this, SLOT(runFilter()));
    attachActionToButton(actions_->optionsAction(), btnOption, this, SLOT(showOption()));
    for (QToolButton* hidden : {btnLoadPresets, btnSavePresets, btnFileLoad, btnFileSave, btnPrint, btnBatch})
        hidden->hide();
    // Apply and Run are switched on by force here, and their later state is left to the run and
    // load code; runAction's checked state is what the view and tool methods test to see whether a
    // full run is going on.
    actions_->applyAction()->forceEnabled(true);
    actions_->runAction()->forceEnabled(true);
    // Checked while a full run is in progress.
    actions_->runAction()->setCheckable(true);

    // 13. The full-image thread and the progress bar.
    calcThr_ = new CalcThread(&denoiseContext_, this);
    // The bar reads the progress object that belongs to calcThr_, so the thread has to exist
    // first. The destructor takes this pointer away again before the two go.
    progressBar_ = new Document::EvalProgressBar(&calcThr_->progress(), mainView);
    progressBar_->hide();
    connect(progressBar_, &Document::EvalProgressBar::Canceled, this, &PluginUI::exitCancel);
    connect(progressBar_, &Document::EvalProgressBar::Commited, this, &PluginUI::stopFilter);
    connect(actions_->cancelAction(), &QAction::triggered, this, &PluginUI::exitCancel);
    qWarning("PU.13");

    // 14. The preview and loader threads report their finish queued.
    previewThr_ = new FilterPreviewThread(this);
    // The preview thread and the full-image thread work on the same denoiseContext_, which the
    // views and brushes also point into. Work on it has to be kept apart by waiting, as closeEvent
    // does with waitForPreview before it offers to save.
    previewThr_->data_ = &denoiseContext_;
    // QThread emits finished from the thread that is ending. Queued delivery runs the handler in
    // the window's own thread, from the event loop, where widgets may be touched and no other
    // method of the window is half done.
    connect(previewThr_, &QThread::finished, this, &PluginUI::previewFinishEvent, Qt::QueuedConnection);
    loadThr_ = new HostLoadThread(this);
    connect(loadThr_, &QThread::finished, this, &PluginUI::hostLoadFinishEvent, Qt::QueuedConnection);
    qWarning("PU.14");

    // 15. Keys.
    registerShortcuts();

    // 16. The settings panel.
    denoisePanel->setUseOldAlgorithm(store.value(QStringLiteral("UseOldAlg"), false).toBool());
    // Two separate keys: UseOldAlg is handed to the panel alone, while OldAlgorithm sets
    // oldAlgorithm_, and the panel's AI mode is its opposite.
    oldAlgorithm_ = store.value(QStringLiteral("OldAlgorithm"), false).toBool() ? 1 : 0;
    denoisePanel->setAIMode(!oldAlgorithm_);
    // Connected after the stored modes are set, so whatever the panel emits while taking them is
    // not mistaken for an edit by the user.
    connect(denoisePanel, &CalmoraUI::valueChanged, this, &PluginUI::my_optionValueChanged);
    stackedParams->setCurrentWidget(pageParams);
    qWarning("PU.16");

    // 17. Tools.
    wireTools();
    // Queued, so the buttons are refreshed from the event loop and not in the middle of the call
    // that changed the history.
    connect(&undoRedo_, &BrushUndoRedo::UndoRedoChanged, this, &PluginUI::checkUndoRedo, Qt::QueuedConnection);
    connect(btnUndo, &QToolButton::clicked, this, &PluginUI::undo);
    connect(btnRedo, &QToolButton::clicked, this, &PluginUI::redo);
    qWarning("PU.17");

    // 18. The preset bar.
    comboPresets->setInsertPolicy(QComboBox::NoInsert);
    comboPresets->setDuplicatesEnabled(true);
    comboPresets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    loadPresets();
    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex.
    // setFilterSettings can therefore move the list to a matching preset without running this
    // slot.
    connect(comboPresets, QOverload<int>::of(&QComboBox::activated), this, &PluginUI::my_comboPresets_changed);
    connect(savePreset, &QPushButton::clicked, this, &PluginUI::my_savePreset_clicked);
    connect(deletePreset, &QPushButton::clicked, this, &PluginUI::my_deletePreset_clicked);
    connect(resetParam, &QPushButton::clicked, this, &PluginUI::my_resetParam_clicked);
    btnCropTool->hide();

    // 19.
    if (resultCode_)
        *resultCode_ = kResultCancelled;
    // Needed before setLang below, which builds the window title from it.
    documentName_ = QFileInfo(hostDocumentTitle()).fileName();

    // 20. The preview box's moves, split modes.
    connect(&previewRectTool_, &DataView::PreviewRectTool::effectRectChanged, this, &PluginUI::my_effectRectChanged);
    splitPanel_ = new GUI::SplitPanel(this);
    splitPanel_->Init(toolsPanel, mainView, QString());
    connect(mainView, &DataView::ImageWindow::SplitModeChanged, this, &PluginUI::my_splitModeChanged);
    connect(mainView, &DataView::ImageWindow::SplitTabbedIndexChanged, this, &PluginUI::my_tabbedIndexChanged);

    // 21. The news button at the end of the top bar's right group, and the
    // news list in a pop-up under the top bar.
    newsButton_ = new GUI::NewsButton(rightTopPanelFrame, QSize());
    newsButton_->setObjectName(QStringLiteral("newsButton"));
    newsButton_->setFocusPolicy(Qt::NoFocus);
    newsPopup_ = new GUI::PopupDialog(this, false);
    newsPopup_->setDeferredClose();
    auto* newsLayout = new QVBoxLayout(newsPopup_);
    newsLayout->setContentsMargins(1, 1, 5, 5);
    newsLayout->addWidget(notifications_->newsPanel(nullptr));
    connect(newsButton_, &QToolButton::pressed, this, &PluginUI::onNotificationsPressed);
    connect(notifications_, &GUI::Notifications::stateChanged, newsButton_, &GUI::NewsButton::setState);
    rightButtonsLayout->addWidget(newsButton_);

    // 22. Hints, texts, palettes, the application's events.
    placeHints();
    VorlaApplication* app = VorlaApplication::instance();
    // The signal connected below reports later changes of language, so the first texts are set by
    // a direct call. It comes after the tools, the progress bar and the news button are made, as
    // setLang writes to them.
    setLang(app->currentLanguage());
    connect(app, &VorlaApplication::languageChanged, this, &PluginUI::setLang);
    applyPalettes();
    // A filter on the application object sees the events of the objects in its thread, not just
    // this window's. It goes in last, because eventFilter uses the hint panes and tool buttons,
    // which must be complete by then. filterInstalled_ tells the destructor to take it out.
    qApp->installEventFilter(this);
    filterInstalled_ = true;
    qWarning("PU.18-");
}

// Works from the outside in: first no more events, then no running threads or brush jobs, then the
// settings are stored while the widgets can still be asked, and last the pointers between views,
// tools and data are cut. Storing the settings later would find no widgets, and cutting the
// pointers earlier could pull data from under a running job.
PluginUI::~PluginUI()
{
    qWarning("PU.!1");
    // 1.
    if (filterInstalled_)
        qApp->removeEventFilter(this);
    // 2. No thread may outlive what it uses. Their finishes, served while
    // waiting, change nothing any more.
    closing_ = true;
    // closing_ is set before this, because finish handlers can run during the wait and have to
    // find it set.
    stopThreads();
    waitForBrushes();
    // 3.
    SettingsGroupRW store = settings();
    // The same three keys the constructor reads; a change of name must be made in both places.
    store.setValue(QStringLiteral("geometry"), saveGeometry());
    store.setValue(QStringLiteral("Topbar/isExpanded"), topRollup->isExpanded());
    store.setValue(QStringLiteral("boxNavgExpanded"), boxNavigator->isExpanded());
    // 4.
    savePresets();
    splitPanel_->SaveSettings();
    // 5-6. The views let go of the tools and pyramids, which go before the
    // widgets do.
    mainView->SetTool(nullptr);
    // The tools, the navigator's source data and the pyramids are members, which C++ destroys as
    // soon as this body ends. The child widgets go later, in the QWidget base destructor. A view
    // that still held a pointer would refer to a destroyed object in between.
    mainView->SetNavigator(nullptr);
    for (GPU::FastViewport* view : {mainView->GetSlaveViewport(), mainView->GetMasterViewport(),
                                    mainNavigator->GetViewport()})
        if (view)
            view->DisconnectAll();
    progressBar_->setProgressData(nullptr);
    qWarning("PU.!2");
    // 7. The news panel keeps its share of the store, which saves the read
    // markers when the panel goes with the other children. A later window of
    // this process registers its keys afresh.
    delete notifications_;
    notifications_ = nullptr;
    clearShortcuts();
}

SettingsGroupRW PluginUI::settings() const
{
    return VorlaApplication::instance()->settings(QString());
}

void PluginUI::registerShortcuts()
{
    registerShortcut("Help", actions_->helpAction(), btnHelp);
    registerShortcut("About", actions_->aboutAction(), btnInfo);
    registerShortcut("Save Image", actions_->applyAction(), btnOK);
    registerShortcut("Run", actions_->runAction(), btnRun);
    // The zoom and size commands have no action or button and name a slot instead. On common
    // keyboards plus shares a key with equal, and minus with underscore, so both characters are
    // registered, and with or without Ctrl for zooming. The user need not care about Shift.
    registerShortcut("Zoom In", nullptr,
                     {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                      QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                     this, SLOT(zoomIn()));
    registerShortcut("Zoom Out", nullptr,
                     {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                      QKeySequence(Qt::Key_Underscore), QKeySequence(Qt::CTRL | Qt::Key_Underscore)},
                     this, SLOT(zoomOut()));
    registerShortcut("Size down", nullptr, {QKeySequence(Qt::Key_BracketLeft), QKeySequence(Qt::Key_BraceLeft)}, this,
                     SLOT(keyBraceLeft()));
    registerShortcut("Size up", nullptr, {QKeySequence(Qt::Key_BracketRight), QKeySequence(Qt::Key_BraceRight)}, this,
                     SLOT(keyBraceRight()));
    registerShortcut("Undo", btnUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    registerShortcut("Redo", btnRedo, {QKeySequence(Qt::CTRL | Qt::Key_Y)});
    registerShortcut("Hand", btnHandTool, {QKeySequence(Qt::Key_H)});
    registerShortcut("Zoom", btnZoomTool, {QKeySequence(Qt::Key_Z)});
    // Put into effect in one go after the whole list is registered; an entry added below this line
    // would miss it.
    applyShortcuts(this);
}

void PluginUI::wireTools()
{
    // An entry holds the view's tool, the same object again as a brush or null, its button, and
    // its kind. The kind is a pair of bits read by kindAllowsShownView: 1 for use on "Before", 2
    // for use on "After", 3 for both. So the preview box belongs to "Before", the brushes to
    // "After", and hand and zoom work everywhere.
    tools_[ToolPreviewBox] = ToolEntry{&previewRectTool_, nullptr, btnMoveTool, 1};
    tools_[ToolSmudge] = ToolEntry{&smudgeTool_, &smudgeTool_, btnSmudgeTool, 2};
    tools_[ToolHistory] = ToolEntry{&historyTool_, &historyTool_, btnHistoryTool, 2};
    tools_[ToolDenoise] = ToolEntry{&denoiseTool_, &denoiseTool_, btnDenoiseTool, 2};
    tools_[ToolHand] = ToolEntry{&moveTool_, nullptr, btnHandTool, 3};
    tools_[ToolZoom] = ToolEntry{&zoomTool_, nullptr, btnZoomTool, 3};
    // Every brush retouches the edit plane, which the post filter copies
    // into the result pyramid, and records into the one history.
    for (BrushTool* brush : std::initializer_list<BrushTool*>{&smudgeTool_, &historyTool_, &denoiseTool_}) {
        // Plain pointers into denoiseContext_ and to the shared history. The destructor waits for
        // the brushes' jobs before these members go.
        brush->target = &denoiseContext_.post;
        brush->postFilter = &denoiseContext_.postFilter;
        brush->undoRedo = &undoRedo_;
    }
    // The history brush paints back the unfiltered source or the filter's
    // result; both are rewritten only while its job thread is idle.
    historyTool_.sourceImage = &denoiseContext_.sourcePyramid;
    historyTool_.result = &denoiseContext_.result;
    for (const auto& entry : tools_)
        connect(entry.second.button, &QToolButton::clicked, this, &PluginUI::toolBtnClick);
    connect(btnCropTool, &QToolButton::clicked, this, &PluginUI::toolBtnClick);
}

// ---- the filter entry's operations ------------------------------------------------

void PluginUI::getFilterSettings(FltOption* out)
{
    // The panel holds the current settings; there is no second copy in the window to keep in step.
    // A null target is accepted and nothing is done.
    if (out)
        denoisePanel->getFilterSettings(*out);
}

void PluginUI::setFilterSettings(const FltOption& in)
{
    // Settings equal to the panel's change nothing, so the chosen preset and the modified mark
    // survive a repeated call with the same values.
    FltOption current;
    denoisePanel->getFilterSettings(current);
    if (equalFilterSettings(current, in))
        return;
    currentPreset = -1;
    int match = -1;
    for (int i = 0; i < presets_.size(); ++i) {
        if (presets_[i].name.isEmpty())
            continue;
        // A preset is stored in its own form and must be expanded to full settings by the panel
        // before it can be compared. The first match wins, so of two presets with equal values the
        // upper one is selected; presets without a name are passed over.
        FltOption expanded;
        denoisePanel->fromPresetOptions(presets_[i], expanded);
        if (equalFilterSettings(expanded, in)) {
            match = i;
            break;
        }
    }
    presetChanged = match < 0;
    // Rows of the list and presets_ share their indices. With no match this is
    // setCurrentIndex(-1), which leaves the list without a selection.
    comboPresets->setCurrentIndex(match);
    if (match >= 0) {
        selectPreset(match, false);
        return;
    }
    // The panel may report changes while it takes the new values. The flag makes
    // my_optionValueChanged ignore those, and the single call after it records the change once,
    // with the panel complete.
    suppressPanelSignals_ = 1;
    denoisePanel->setFilterSettings(in);
    suppressPanelSignals_ = 0;
    my_optionValueChanged();
}

// ---- texts, title, hints, palettes --------------------------------------------------

void PluginUI::setLang(const QString& lang)
{
    // The language name serves as a guard and is not used further: the texts come through
    // translate(), so the application's translators must already be switched when this runs.
    if (lang.isEmpty())
        return;
    qWarning("PUI.sl+");
    // 1.
    retranslateUi(this);
    // 2. The top bar's common texts.
    using namespace GUI::CommonText;
    const struct {
        QToolButton* button;
        int kind;
    } common[] = {
        {btnLink, HomePage}, {btnFileLoad, LoadImage}, {btnFileSave, SaveImage}, {btnPrint, Print},
        {btnBatch, Batch},   {btnUndo, Undo},          {btnRedo, Redo},          {btnRun, Run},
        {btnOK, Apply},      {btnInfo, About},         {btnHelp, Help},          {btnOption, Options},
    };
    for (const auto& c : common) {
        // Comes after retranslateUi, so that the common texts win over whatever the form has set
        // on these buttons.
        applyToButton(c.button, c.kind);
        // A button showing an action takes the action's tips back whenever
        // the action changes: the action carries the same ones. Both are
        // read first, as the first change already copies the action's.
        if (QAction* action = c.button->defaultAction()) {
            const QString toolTip = c.button->toolTip();
            const QString statusTip = c.button->statusTip();
            action->setToolTip(toolTip);
            action->setStatusTip(statusTip);
        }
    }
    // 3.
    boxNavigator->setText(QCoreApplication::translate("Vorla::DataView::Navigator", "Navigator"));
    // The context and the key together find the text. If no translation has the pair, translate()
    // returns the key itself and the user would read "NAVIGATOR_HINT", so a context or key may
    // change only along with the translations. The same holds for the tools below.
    boxNavigator->setStatusTip(QCoreApplication::translate("Vorla::DataView::Navigator", "NAVIGATOR_HINT"));
    btnMoveTool->setToolTip(QCoreApplication::translate("DenoiseTools", "Preview Box"));
    btnMoveTool->setStatusTip(QCoreApplication::translate("DenoiseTools", "btnPreviewBox_HINT"));
    btnDenoiseTool->setToolTip(QCoreApplication::translate("DenoiseTools", "Magic Blur"));
    btnDenoiseTool->setStatusTip(QCoreApplication::translate("DenoiseTools", "MagicBlur_HINT"));
    btnHistoryTool->setToolTip(QCoreApplication::translate("DenoiseTools", "History Brush"));
    btnHistoryTool->setStatusTip(QCoreApplication::translate("DenoiseTools", "HistoryBrush_HINT"));
    btnSmudgeTool->setToolTip(QCoreApplication::translate("UndoRedo", "Smudge Tool"));
    btnSmudgeTool->setStatusTip(QCoreApplication::translate("DocumentTools", "SmudgeTool_HINT"));
    btnCropTool->setToolTip(QCoreApplication::translate("UndoRedo", "Crop Tool"));
    btnCropTool->setStatusTip(QCoreApplication::translate("DocumentTools", "CropTool_HINT"));
    btnHandTool->setToolTip(QCoreApplication::translate("UndoRedo", "Hand Tool"));
    btnHandTool->setStatusTip(QCoreApplication::translate("DocumentTools", "HandTool_HINT"));
    btnZoomTool->setToolTip(QCoreApplication::translate("UndoRedo", "Zoom Tool"));
    btnZoomTool->setStatusTip(QCoreApplication::translate("DocumentTools", "ZoomTool_HINT"));
    // 4.
    setWindowTitle(titleText());
    // 5.
    updateShortcutToolTips();
    // 6. The start text is always white.
    QString start = QCoreApplication::translate("PluginUI", "startTEXT");
    start.replace(QLatin1String(kHintHeading), QLatin1String("<FONT COLOR=\"white\">"));
    setHintHtml(start);
    // 7.
    progressBar_->retranslateUi();
    newsButton_->retranslateUi();
    qWarning("PUI.sl-");
}

QString PluginUI::titleText() const
{
    // Built up as, for example, "Company Product v.1 - photo.psd (RGB/8, 1920x1080) (device)".
    // Without a document name the middle part is left out. Before the image is loaded, model and
    // depth read "Unknown", while the size already comes from the host.
    QString title = QStringLiteral("%1 %2 v.%3").arg(Product::companyName(), Product::fullName(), Product::version());
    if (!documentName_.isEmpty()) {
        QString model = QStringLiteral("Unknown");
        QString depth = QStringLiteral("Unknown");
        if (hasImage()) {
            // The cast is there to reach levels() from a const method; the level is only read.
            // front() exists because hasImage has just found at least one level. The type of
            // channel 0 speaks for the whole image.
            auto& level = const_cast<DataPyramid&>(denoiseContext_.sourcePyramid).levels().front();
            model = colourModelName(level.channelMask(ChannelMask_Color));
            depth = depthName(level.channelType(0));
        }
        const IRect r = hostImageRect();
        // The four values go into one arg() call, which replaces them in a single pass. With
        // chained calls a document named "a%2.psd" would have its own "%2" replaced by the next
        // value.
        title += QStringLiteral(" - %1 (%2/%3, %4)")
                     .arg(documentName_, model, depth, QStringLiteral("%1x%2").arg(r.width()).arg(r.height()));
    }
    title += QStringLiteral(" (%1)").arg(QString::fromStdString(NN::computeDeviceName()));
    return title;
}

void PluginUI::setHintHtml(const QString& html)
{
    // Both panes carry the same text, whichever is visible, so placeHints can switch sides without
    // copying anything.
    PLtextInfo->setHtml(html);
    PLtextInfo2->setHtml(html);
}

void PluginUI::placeHints()
{
    // A stored value other than "right" or "left" hides both panes, which is how hints are turned
    // off. Without a stored value they are on the right.
    const QString where = settings().value(QStringLiteral("showHints"), QStringLiteral("right")).toString();
    const bool right = where == QLatin1String("right");
    const bool left = where == QLatin1String("left");
    PLtextInfo->setVisible(right);
    frameHints->setVisible(right);
    PLtextInfo2->setVisible(left);
    line_left_bottom->setVisible(left);
}

void PluginUI::applyPalettes()
{
    // Starts from the style's standard palette, not from the widgets' present ones. The method can
    // then be run again after a change of style without colours of the old style remaining.
    const QPalette standard = QApplication::style()->standardPalette();
    // 1.
    QPalette hints = standard;
    hints.setColor(QPalette::Base, Style::extendedColor(Style::ExtendedColorRole::HintBackground, QColor(136, 136, 136)));
    hints.setColor(QPalette::Text, Style::extendedColor(Style::ExtendedColorRole::HintText, QColor(Qt::white)));
    PLtextInfo->setPalette(hints);
    PLtextInfo2->setPalette(hints);
    // 2.
    const QBrush topBar(
        Style::extendedColor(Style::ExtendedColorRole::TopBarBackground, standard.color(QPalette::Window)));
    topRollup->setBrushes(topBar, topBar);
    // 3.
    QPalette lines = standard;
    lines.setColor(QPalette::Dark, standard.color(QPalette::Active, QPalette::Midlight));
    lines.setColor(QPalette::Light, standard.color(QPalette::Window));
    topLine->setPalette(lines);
    // 4. Already at the interface scale.
    serviceTopPanel->setFixedHeight(style()->pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + 19)));
    // 5-6.
    const bool modern = Style::isModernStyle();
    line_under_nav->setFrameShadow(modern ? QFrame::Plain : QFrame::Sunken);
    if (modern)
        setDesignSpacing(horizontalLayout_2, QMargins(11, 0, 10, 0), 6);
    else
        setDesignSpacing(horizontalLayout_2, QMargins(4, 0, 10, 0), 8);
    // 7.
    QPalette window = standard;
    window.setColor(QPalette::Window, standard.color(QPalette::Base));
    setPalette(window);
    setAutoFillBackground(true);
    // 8. A style without the colour keeps its own.
    QPalette tools = standard;
    const QColor toolBar = Style::extendedColor(Style::ExtendedColorRole::ToolBarBackground, QColor());
    if (toolBar.isValid())
        tools.setColor(QPalette::Window, toolBar);
    toolsPanel->setPalette(tools);
    // A child widget paints its Window colour only with auto-fill on; without it the parent's
    // background would show through and the colour set above would have no effect.
    toolsPanel->setAutoFillBackground(true);
}

// ---- events ---------------------------------------------------------------------

bool PluginUI::event(QEvent* e)
{
    return QMainWindow::event(e);
}

bool PluginUI::eventFilter(QObject* watched, QEvent* e)
{
    // The filter sits on the application, so returning true here keeps an event from its receiver
    // anywhere in the program. Cases that are not handled must fall through to the base class.
    switch (e->type()) {
    case QEvent::Shortcut:
        // No command while a button is held (a stroke or a drag runs).
        return VorlaApplication::mouseButtons() != Qt::NoButton;
    // Qt sends this when the pointer enters a widget with a status tip, and sends an empty one
    // when the tip should be cleared. The empty one is swallowed without touching the panes, so
    // the last hint stays readable. Returning true also keeps the tip from travelling on to a
    // status bar.
    case QEvent::StatusTip: {
        QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        if (!tip.isEmpty()) {
            const bool light = QApplication::style()->objectName() == QLatin1String("ModernLightShadow");
            tip.replace(QLatin1String(kHintHeading),
                        light ? QLatin1String("<FONT COLOR=\"black\">") : QLatin1String("<FONT COLOR=\"white\">"));
            setHintHtml(tip);
        }
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // A double click on the hand button fits the image, one on the zoom button goes to scale
        // one. Both are queued, so the view changes after the click has been dealt with, and true
        // keeps the button from handling the second press itself.
        if (watched == btnHandTool) {
            if (hasImage())
                QMetaObject::invokeMethod(this, "zoomFitToView", Qt::QueuedConnection);
            return true;
        }
        if (watched == btnZoomTool) {
            QMetaObject::invokeMethod(this, "zoomScaleToOne", Qt::QueuedConnection);
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, e);
}

void PluginUI::keyReleaseEvent(QKeyEvent* e)
{
    QWidget::keyReleaseEvent(e);
}

void PluginUI::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // A window gets a show event again whenever it is hidden and shown. The image must be loaded
    // and the views connected just once, so later ones stop here.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The view starts in tabs on "After"; the stored split mode follows in
    // mainViewInit.
    mainView->SetSplitMode(1, mainView->GetSplitDirection());
    mainView->SetTabbedIndex(0, true);
    mainView->SetTabSwitchOnPress(false);
    // Queued before the load is started, so the views are connected ahead of the load's own
    // finish, which is queued to this window later.
    QMetaObject::invokeMethod(this, "mainViewInit", Qt::QueuedConnection);
    setToolMode(ToolNone, false);
    startHostLoad();
}

void PluginUI::closeEvent(QCloseEvent* e)
{
    // Four outcomes: without an image the window closes at once; during a full run it stays and
    // asks about the interrupt; with nothing to lose it closes; with an unsaved full result the
    // user decides.
    bool close = true;
    if (hasImage()) {
        if (calcThr_->isRunning()) {
            // The run ends on its own or by the interrupt; the user closes
            // again then.
            confirmInterrupt();
            close = false;
        } else {
            // Waits for the preview thread first, so that denoiseContext_ is at rest if the user's
            // answer leads to a save.
            waitForPreview();
            // Nothing is lost in two cases: code 0 says the result has already been applied, and
            // without a valid full result there is nothing to apply.
            if ((resultCode_ && *resultCode_ == 0) || !fullResultValid_) {
                close = true;
            } else {
                const int answer = GUI::showQuitDialog(this, QString());
                if (answer == QMessageBox::Save) {
                    // A failed write has told the user; the result stays.
                    saveChanges();
                    close = resultCode_ && *resultCode_ == 0;
                } else {
                    // Only Cancel keeps the window open here; a dialog answered with "no" closes
                    // it and drops the result.
                    close = answer != QMessageBox::Cancel;
                }
            }
        }
    }
    if (!close) {
        e->ignore();
        return;
    }
    // A load still running is abandoned: its finish changes nothing.
    closing_ = true;
    stopThreads();
    e->accept();
    // Accepting the event just closes the window; the event loop running behind it is ended here.
    QCoreApplication::quit();
}

// ---- views ------------------------------------------------------------------------

void PluginUI::setBefore()
{
    // Tab 1 is "Before", tab 0 is "After". The same numbers are tested in beforeShown and
    // my_tabbedIndexChanged.
    mainView->SetTabbedIndex(1, true);
}

void PluginUI::setAfter()
{
    mainView->SetTabbedIndex(0, true);
}

bool PluginUI::tabMode() const
{
    return mainView->GetSplitType() == 1;
}

bool PluginUI::beforeShown() const
{
    // True in tab mode alone. In a split view both images are visible, yet this returns false, so
    // callers treat a split view like the "After" tab: both tool groups are shown and undo stays
    // available.
    return tabMode() && mainView->GetTabbedIndex() == 1;
}

bool PluginUI::hasImage() const
{
    // The source pyramid itself is the record of whether an image is loaded; there is no separate
    // flag to keep in step.
    return denoiseContext_.sourcePyramid.levelCount() > 0;
}

void PluginUI::mainViewInit()
{
    GPU::FastViewport* navigatorView = mainNavigator->GetViewport();
    // A viewport may be missing, in which case it is skipped. The slave view shows the unfiltered
    // source, the master view the display pyramid, and the navigator is connected to the source
    // first and then to the display pyramid.
    const auto connectTo = [](GPU::FastViewport* view, DataPyramid* pyramid) {
        if (view)
            view->ConnectDataSource(pyramid, GPU::DPoint(), 0, 1, nullptr, 1.0f);
    };
    connectTo(mainView->GetSlaveViewport(), &denoiseContext_.sourcePyramid);
    connectTo(navigatorView, &denoiseContext_.sourcePyramid);
    connectTo(mainView->GetMasterViewport(), &denoiseContext_.displayPyramid);
    connectTo(navigatorView, &denoiseContext_.displayPyramid);
    mainView->SetNavigator(mainNavigator);
    // Last, so that the stored split mode replaces the tabs set in showEvent when the views
    // already have their data.
    splitPanel_->LoadSettings();
}

// ---- tools --------------------------------------------------------------------------

PluginUI::ToolEntry PluginUI::toolEntry(int id) const
{
    // An unknown id gives a default entry, so callers test the tool or brush pointer and not the
    // id.
    const auto it = tools_.find(id);
    return it == tools_.end() ? ToolEntry() : it->second;
}

int PluginUI::checkedTool() const
{
    // The checked button is what records the active tool. It stays checked while the view has no
    // tool, for instance on the wrong tab, which lets updateToolPanel bring the tool back later.
    for (const auto& entry : tools_)
        if (entry.first != ToolCrop && entry.second.button->isChecked())
            return entry.first;
    return ToolNone;
}

bool PluginUI::kindAllowsShownView(int kind) const
{
    // Hand and zoom pass at once. The preview box (1) needs the "Before" tab and is refused in a
    // split view. A brush (2) needs "After" or a split view, and a valid full result as well: on
    // "After" without one the answer is false.
    if (kind == 3)
        return true;
    if ((kind & 1) && beforeShown())
        return true;
    if ((kind & 2) && !beforeShown() && fullResultValid_)
        return true;
    return false;
}

void PluginUI::toolBtnClick(bool checked)
{
    // The button is found through sender(), so this works as a slot only; called directly, it
    // would match nothing.
    for (const auto& entry : tools_)
        if (entry.second.button == sender()) {
            setToolMode(entry.first, checked);
            return;
        }
}

void PluginUI::setToolMode(int id, bool checked)
{
    qWarning("sTMo - %d, %s", id, checked ? "checked" : "unchecked");
    // -1 asks for the tool whose button is checked now, so a caller can apply it again without
    // knowing which one it is.
    if (id == -1)
        id = checkedTool();
    const auto it = tools_.find(id);
    const bool known = it != tools_.end();
    // Keeps at most one button checked, and none for an unknown id or an unchecked request.
    // setChecked does not emit clicked, so toolBtnClick is not entered again from here.
    for (const auto& entry : tools_)
        entry.second.button->setChecked(checked && known && entry.first == id);
    if (checked && known) {
        qWarning("sTMo.1 - tool %d", id);
        if (id == ToolPreviewBox)
            QMetaObject::invokeMethod(this, "recalcPreview", Qt::QueuedConnection);
        // Without an image the button is checked but the view gets no tool; updateToolPanel
        // supplies it once an image is there.
        mainView->SetTool(hasImage() ? it->second.tool : nullptr);
        return;
    }
    mainView->SetTool(nullptr);
    qWarning("sTMo.0 - hide");
}

void PluginUI::updateToolPanel()
{
    const bool tabs = tabMode();
    const bool before = beforeShown();
    // In tabs one group is shown, matching the visible tab; in a split view both are, and only
    // then do the separators between them make sense.
    frameBeforeTools->setVisible(!tabs || before);
    frameAfterTools->setVisible(!tabs || !before);
    for (QFrame* separator : {line_2, line_3, line_4})
        separator->setVisible(!tabs);
    // During a full run the view's tool is left alone. Otherwise the checked tool is given to the
    // view if the shown image suits its kind, and taken away if not, while its button stays
    // checked.
    if (hasImage() && !actions_->runAction()->isChecked()) {
        const ToolEntry entry = toolEntry(checkedTool());
        mainView->SetTool(entry.tool && kindAllowsShownView(entry.kind) ? entry.tool : nullptr);
    }
    checkUndoRedo();
}

void PluginUI::my_tabbedIndexChanged(int tabIndex)
{
    updateToolPanel();
    // Runs the filter only if there is an image, no valid result, no run in progress, and the user
    // has come to "After" in tab mode. With a valid result, changing tabs just swaps the picture.
    if (!fullResultValid_ && hasImage() && !actions_->runAction()->isChecked() && tabIndex == 0 && tabMode()) {
        // Showing "After" computes the result on demand.
        qWarning("PUI.B2");
        runFilter(false);
    }
}

void PluginUI::my_splitModeChanged(int splitMode)
{
    updateToolPanel();
    // The preview box works on the "Before" tab, so a split view has no use for it. The brushes
    // stay enabled in tabs even without a full result, where updateToolPanel withholds them from
    // the view; in a split view they need the result.
    btnMoveTool->setEnabled(splitMode == 1);
    const bool brushes = splitMode == 1 || fullResultValid_;
    for (QToolButton* brush : {btnSmudgeTool, btnHistoryTool, btnDenoiseTool})
        brush->setEnabled(brushes);
    if (fullResultValid_ || !hasImage() || actions_->runAction()->isChecked())
        return;
    // Without a full result the tabs go to "Before" with the preview box active, and choosing that
    // tool queues the preview. Going to a split view hands over to the hand tool, since the
    // preview box is disabled there.
    if (splitMode == 1) {
        if (!beforeShown())
            setBefore();
        if (!btnMoveTool->isChecked())
            setToolMode(ToolPreviewBox, true);
    } else if (btnMoveTool->isChecked()) {
        setToolMode(ToolHand, true);
    }
}

void PluginUI::zoomIn()
{
    mainView->SetImageZoom(DataView::zoomStepUp(mainView->GetImageZoom()), true);
}

void PluginUI::zoomOut()
{
    mainView->SetImageZoom(DataView::zoomStepDown(mainView->GetImageZoom()), true);
}

void PluginUI::zoomFitToView()
{
    // An image that already fits gets the same Reset as zoomScaleToOne and is not stretched to
    // fill the view.
    if (mainView->HasImage() && mainView->IsImageLargerThanViewport())
        mainView->Fit2Viewport(false);
    else
        mainView->Reset();
}

void PluginUI::zoomScaleToOne()
{
    mainView->Reset();
}

void PluginUI::zoomInit()
{
    if (settings().value(QStringLiteral("InitZoom"), true).toBool())
        mainView->Reset();
    else
        zoomFitToView();
}

void PluginUI::keyBraceLeft()
{
    // The brush is null for the preview box, hand and zoom, so the bracket keys do nothing with
    // those. Both keys change the size in steps of 4 while the limit has not been reached.
    BrushTool* brush = toolEntry(checkedTool()).brush;
    if (brush && brush->brushSize() > brush->minBrushSize())
        brush->setBrushSize(brush->brushSize() - 4);
}

void PluginUI::keyBraceRight()
{
    BrushTool* brush = toolEntry(checkedTool()).brush;
    if (brush && brush->brushSize() < brush->maxBrushSize())
        brush->setBrushSize(brush->brushSize() + 4);
}

void PluginUI::checkUndoRedo()
{
    // Strokes change the "After" image, so on the "Before" tab undo would alter something the user
    // cannot see. In a split view the buttons follow the history.
    if (beforeShown()) {
        btnUndo->setEnabled(false);
        btnRedo->setEnabled(false);
        return;
    }
    btnUndo->setEnabled(undoRedo_.canUndo());
    btnRedo->setEnabled(undoRedo_.canRedo());
}

// ---- the settings panel ---------------------------------------------------------------

void PluginUI::my_optionValueChanged()
{
    // The window's own writes into the panel are no edits.
    if (suppressPanelSignals_)
        return;
    presetChanged = true;
    // Only an edit in the panel restarts the preview; a direct call does not.
    const QObject* from = sender();
    // The signal may come from the panel or from a widget inside it. If the sender is not a
    // widget, the cast gives null, for which isAncestorOf returns false. Settings put in by
    // setFilterSettings through a direct call thus mark the preset as modified without starting a
    // preview.
    const bool fromPanel = from && (from == denoisePanel || denoisePanel->isAncestorOf(qobject_cast<const QWidget*>(from)));
    if (fromPanel)
        restartPreviewAfterChange();
    enterPresetModifiedState();
}

void PluginUI::restartPreviewAfterChange()
{
    if (!hasImage() || actions_->runAction()->isChecked())
        return;
    // Cleared before the tab is changed: setBefore leads to updateToolPanel, which would otherwise
    // still take the old result as valid.
    fullResultValid_ = 0;
    mainView->SetTabSwitchOnPress(false);
    if (tabMode()) {
        if (!beforeShown())
            setBefore();
        // Either way one preview is queued: directly if the preview box is already active, or by
        // setToolMode when it becomes so. In a split view the result is just marked invalid and no
        // preview starts.
        if (checkedTool() == ToolPreviewBox)
            QMetaObject::invokeMethod(this, "recalcPreview", Qt::QueuedConnection);
        else
            setToolMode(ToolPreviewBox, true);
    }
}

// ---- slots the loading, preview and run parts fill -----------------------------

void PluginUI::showBatch() {}



void PluginUI::viewAreaChanged() {}
void PluginUI::my_blendValueChanged() {}
void PluginUI::my_btnLoadPresets_clicked() {}
void PluginUI::my_btnSavePresets_clicked() {}
void PluginUI::my_btnFileLoad_clicked() {}
void PluginUI::my_btnFileSave_clicked() {}
void PluginUI::my_btnPrint_clicked() {}
void PluginUI::my_PrintDlg_called() {}
void PluginUI::my_PrintDlg_closed() {}
void PluginUI::loadFinishEvent() {}
void PluginUI::saveFinishEvent() {}
void PluginUI::OnOpenRecentTriggered() {}
void PluginUI::downCropTool(bool) {}

// ---- news ---------------------------------------------------------------------------

// The pop-up lies under the top bar along the window's right edge, down to
// the bottom of the contents. While it is closing (the press that took the
// activation away from it), the press only lets it close.
void PluginUI::onNotificationsPressed()
{
    if (!newsPopup_ || !newsPopup_->isCloseIdle())
        return;
    const QRect contents = contentsRect();
    // 300 at scale 1, so 450 at scale 1.5, but no wider than the window's contents.
    const int width = std::min(contents.width(), int(300 * Style::scaleFactor()));
    const int top = serviceTopPanel->mapTo(this, QPoint(0, serviceTopPanel->height())).y();
    // QRect's right() and bottom() name the last pixel inside, hence the + 1. With contents 1000
    // by 700 from 0, a width of 300 and the bar ending at 40, the pop-up is 300 by 660 and starts
    // at x = 999 + 1 - 300 = 700.
    newsPopup_->resize(width, contents.bottom() + 1 - top);
    newsPopup_->showAt(mapToGlobal(QPoint(contents.right() + 1 - width, top)));
}

// ---- the entry's maker ----------------------------------------------------------------

void registerPluginUI()
{
    // The filter entry gets the window through the FilterWindow interface and owns it by the
    // unique_ptr; the null parent means that no Qt parent deletes it a second time. The window
    // keeps both pointers, so the record and the result code must outlive it.
    setFilterWindowFactory([](FilterRecord* record, int16_t* result) -> std::unique_ptr<FilterWindow> {
        auto window = std::make_unique<PluginUI>(nullptr, record, result);
        // Plays a step file against the window in test runs; nothing at all
        // otherwise.
        App::UiDriver::startFor(window.get());
        return window;
    });
}
