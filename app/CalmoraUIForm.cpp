/*
 * Builds the settings panel in code, from the outside in: a group box, then its layout, then the
 * rows, where the order of creation is the order on screen. Qt's parent chain owns every widget
 * and layout made here, so the pointers kept in the struct are borrowed and end with the panel.
 * setupUi has to run once before anything else, since the pointers are null until then. It
 * finishes by calling retranslateUi, which can be called again alone whenever the interface
 * language changes.
 */
#include "app/CalmoraUIForm.h"

#include "app/FormShaping.h"
#include "gui/HistogramView.h"
#include "gui/VorlaParam.h"
#include "gui/VorlaParamDouble.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Ui {

namespace {

using Ui::Forms::shape;

// The layout of a widget.
QVBoxLayout* column(QWidget* owner, const char* name, int spacing, int left, int top, int right, int bottom)
{
    // Passing the owner to the constructor installs the layout on that widget, so the owner must
    // not have a layout yet.
    return shape(new QVBoxLayout(owner), name, spacing, left, top, right, bottom);
}

// A layout inside another.
QVBoxLayout* nestedColumn(QVBoxLayout* parent, const char* name, int spacing, int left, int top, int right,
                          int bottom)
{
    // Made without an owner, because the outer widget already has its layout; addLayout then hands
    // ownership to the parent layout.
    auto* layout = shape(new QVBoxLayout(), name, spacing, left, top, right, bottom);
    parent->addLayout(layout);
    return layout;
}

// The parent widget and the layout are given separately because the layout may be nested and so
// have no widget of its own. Pass the widget that carries the outermost layout of that group:
// rb_Low, for instance, goes into verticalLayout_7 but has gr_AI as its parent.
template <typename W>
W* add(QWidget* parent, QVBoxLayout* layout, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    layout->addWidget(w);
    return w;
}

// A flat box leaves out most of the frame in styles that support it; the boxes inside the two main
// groups use this, apart from htBoxRestore.
QGroupBox* group(QWidget* parent, QVBoxLayout* layout, const char* name, bool flat)
{
    auto* box = add<QGroupBox>(parent, layout, name);
    box->setFlat(flat);
    return box;
}

void expandHorizontally(QWidget* w)
{
    // A size policy is a value, so it is copied, changed and set again; this keeps the vertical
    // policy and stretch that the widget chose for itself.
    QSizePolicy policy = w->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    w->setSizePolicy(policy);
}

} // namespace

void CalmoraUIClass::setupUi(QFrame* panel)
{
    // A name the caller has already given wins, so style rules or lookups tied to it keep working.
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("CalmoraUIClass"));
    panel->resize(297, 707);
    panel->setMinimumWidth(200);
    verticalLayout = column(panel, "verticalLayout", 4, 0, 2, 0, 0);

    // Both main groups go into the same column and both are built here; choosing which one is
    // visible is left to the owner of the form.
    gr_AI = group(panel, verticalLayout, "gr_AI", false);
    // Zero margins let grPostAI reach the edges of the group; the radio buttons get their inset
    // from the nested column instead.
    verticalLayout_5 = column(gr_AI, "verticalLayout_5", 0, 0, 0, 0, 0);
    verticalLayout_7 = nestedColumn(verticalLayout_5, "verticalLayout_7", 6, 7, 6, 7, 6);
    // The three radio buttons exclude one another because they share the parent gr_AI. Moving one
    // to another parent would take it out of that set.
    rb_Low = add<QRadioButton>(gr_AI, verticalLayout_7, "rb_Low");
    rb_Hard = add<QRadioButton>(gr_AI, verticalLayout_7, "rb_Hard");
    rb_Noisy = add<QRadioButton>(gr_AI, verticalLayout_7, "rb_Noisy");
    grPostAI = group(gr_AI, verticalLayout_5, "grPostAI", true);
    // A checkable box starts checked, and unchecking it disables the rows inside, so both
    // sharpening rows follow its check mark without further code.
    grPostAI->setCheckable(true);
    grPostAI->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout_6 = column(grPostAI, "verticalLayout_6", 6, 7, 6, 7, 0);
    ap_post_refineEdges = add<VorlaParam>(grPostAI, verticalLayout_6, "ap_post_refineEdges");
    expandHorizontally(ap_post_refineEdges);
    ap_post_sharpen = add<VorlaParam>(grPostAI, verticalLayout_6, "ap_post_sharpen");
    expandHorizontally(ap_post_sharpen);
    // The blend row sits beside grPostAI and not inside it, so it stays usable when
    // post-processing is unchecked.
    frmBlend = add<QFrame>(gr_AI, verticalLayout_5, "frmBlend");
    verticalLayout_8 = column(frmBlend, "verticalLayout_8", 4, 7, 0, 7, 0);
    p_blend = add<VorlaParam>(frmBlend, verticalLayout_8, "p_blend");
    expandHorizontally(p_blend);

    gr_Old = group(panel, verticalLayout, "gr_Old", false);
    verticalLayout_4 = column(gr_Old, "verticalLayout_4", 6, 0, 6, 0, 6);
    verticalLayout_2 = nestedColumn(verticalLayout_4, "verticalLayout_2", 6, 7, 0, 7, 0);
    LmAmountLabel = add<VorlaParam>(gr_Old, verticalLayout_2, "LmAmountLabel");
    halfSizeBox = add<VorlaParam>(gr_Old, verticalLayout_2, "halfSizeBox");
    verticalLayout_9 = nestedColumn(verticalLayout_4, "verticalLayout_9", 6, 7, 0, 7, -1);
    chkUseOldAlg = add<QCheckBox>(gr_Old, verticalLayout_9, "chkUseOldAlg");
    chkAutoMode = add<QCheckBox>(gr_Old, verticalLayout_9, "chkAutoMode");
    lmBox = group(gr_Old, verticalLayout_4, "lmBox", true);
    // The object name differs from the member here and in the next two boxes, so a lookup by name
    // has to ask for "_7", "_9" or "_3".
    lmLayout = column(lmBox, "_7", 6, 7, 6, 7, 2);
    LmNoiseLabel = add<VorlaParam>(lmBox, lmLayout, "LmNoiseLabel");
    LmSmoothLabel = add<VorlaParam>(lmBox, lmLayout, "LmSmoothLabel");
    crBox = group(gr_Old, verticalLayout_4, "crBox", true);
    crLayout = column(crBox, "_9", 6, 7, 6, 7, 6);
    CrNoiseLabel = add<VorlaParam>(crBox, crLayout, "CrNoiseLabel");
    CrSmoothLabel = add<VorlaParam>(crBox, crLayout, "CrSmoothLabel");
    AdvBox = group(gr_Old, verticalLayout_4, "AdvBox", true);
    advLayout = column(AdvBox, "_3", 6, 7, 6, 7, 6);
    BlurLerpLabel = add<VorlaParam>(AdvBox, advLayout, "BlurLerpLabel");
    refineEdges = add<VorlaParam>(AdvBox, advLayout, "refineEdges");
    unsharpAmount = add<VorlaParam>(AdvBox, advLayout, "unsharpAmount");
    htBoxRestore = group(gr_Old, verticalLayout_4, "htBoxRestore", false);
    // Unchecking this box disables the radius row and the histogram together, as both are its
    // children.
    htBoxRestore->setCheckable(true);
    htBoxRestore->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    verticalLayout_10 = column(htBoxRestore, "verticalLayout_10", 2, 4, 2, 4, 2);
    htBlurRadius = add<VorlaParamDouble>(htBoxRestore, verticalLayout_10, "htBlurRadius");
    verticalLayout_3 = nestedColumn(verticalLayout_10, "verticalLayout_3", 4, -1, -1, -1, 4);
    HistogramPixmap = add<Vorla::GUI::HistogramView>(htBoxRestore, verticalLayout_3, "HistogramPixmap");
    // The fixed vertical policy stops the histogram from taking spare height, while its width
    // still follows the column. The minimum below keeps it at 50 pixels even if its own size hint
    // is smaller.
    HistogramPixmap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    HistogramPixmap->setMinimumHeight(50);

    // A switch for testing the older generation; its text stays English.
    chkUseOldAlg->setText(QStringLiteral("Use Old Algorithm"));

    // The texts come last because retranslateUi uses the widget pointers without testing them, so
    // all of them must have been set by now.
    retranslateUi(panel);
}

// Sets texts only and touches no value or check mark, so it can run while the user is working. The
// panel argument is not needed, as the widgets are reached through the members.
void CalmoraUIClass::retranslateUi(QFrame*)
{
    // The context string is part of the lookup key. If it no longer matches the translation
    // catalogue, translate() returns the source text unchanged.
    gr_AI->setTitle(QCoreApplication::translate("CalmoraUIClass", "AI Noise"));
    rb_Low->setText(QCoreApplication::translate("CalmoraUIClass", "Low Noise"));
    rb_Hard->setText(QCoreApplication::translate("CalmoraUIClass", "Hard Noise"));
    rb_Noisy->setText(QCoreApplication::translate("CalmoraUIClass", "Jpeg Noise"));
    grPostAI->setTitle(QCoreApplication::translate("CalmoraUIClass", "Post-process"));
    ap_post_refineEdges->setText(QCoreApplication::translate("CalmoraUIClass", "Refine Edges"));
    // The source text is a key and not prose. Without a catalogue entry the key itself would be
    // shown, so English needs an entry too.
    ap_post_refineEdges->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "refineEdgesTEXT"));
    ap_post_sharpen->setText(QCoreApplication::translate("CalmoraUIClass", "Sharpness"));
    ap_post_sharpen->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "unsharpAmountTEXT"));
    p_blend->setText(QCoreApplication::translate("CalmoraUIClass", "Blend with source"));
    p_blend->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "blendWithSourceTEXT"));

    gr_Old->setTitle(QCoreApplication::translate("CalmoraUIClass", "Old Noise"));
    LmAmountLabel->setText(QCoreApplication::translate("CalmoraUIClass", "LmAmountLabel"));
    LmAmountLabel->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "LmAmountTEXT"));
    halfSizeBox->setText(QCoreApplication::translate("CalmoraUIClass", "Quality"));
    halfSizeBox->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "Quality_HINT"));
    chkAutoMode->setText(QCoreApplication::translate("CalmoraUIClass", "Auto Noise Levels"));
    chkAutoMode->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "AutoNoise_HINT"));
    lmBox->setTitle(QCoreApplication::translate("CalmoraUIClass", "Luminance Noise"));
    LmNoiseLabel->setText(QCoreApplication::translate("CalmoraUIClass", "LmNoiseLabel"));
    LmNoiseLabel->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "LmNoiseTEXT"));
    LmSmoothLabel->setText(QCoreApplication::translate("CalmoraUIClass", "LmSmoothLabel"));
    LmSmoothLabel->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "LmSmoothTEXT"));
    crBox->setTitle(QCoreApplication::translate("CalmoraUIClass", "Chromatic Noise"));
    CrNoiseLabel->setText(QCoreApplication::translate("CalmoraUIClass", "CrNoiseLabel"));
    CrNoiseLabel->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "CrNoiseTEXT"));
    CrSmoothLabel->setText(QCoreApplication::translate("CalmoraUIClass", "CrSmoothLabel"));
    CrSmoothLabel->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "CrSmoothTEXT"));
    AdvBox->setTitle(QCoreApplication::translate("CalmoraUIClass", "Advanced"));
    BlurLerpLabel->setText(QCoreApplication::translate("CalmoraUIClass", "BlurLerp"));
    BlurLerpLabel->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "BlurLerpTEXT"));
    // Uses the same context and source text as the AI row, so both rows share one catalogue entry
    // and change together.
    refineEdges->setText(QCoreApplication::translate("CalmoraUIClass", "Refine Edges"));
    refineEdges->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "refineEdgesTEXT"));
    unsharpAmount->setText(QCoreApplication::translate("CalmoraUIClass", "Sharpness"));
    unsharpAmount->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "unsharpAmountTEXT"));
    // The third argument tells this entry apart from others with the same source text; it serves
    // the lookup and is not displayed.
    htBoxRestore->setTitle(QCoreApplication::translate("CalmoraUIClass", "Restore Halftone", "group name"));
    htBoxRestore->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "RestoreHalftone_HINT"));
    htBlurRadius->setText(QCoreApplication::translate("CalmoraUIClass", "Blur Radius"));
    HistogramPixmap->setStatusTip(QCoreApplication::translate("CalmoraUIClass", "HistogramTEXT"));
}

} // namespace Ui
