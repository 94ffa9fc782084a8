/*
 * Checks how the interface scale is chosen and how it is applied to widgets, layouts and the style
 * choosers. Scaling multiplies sizes but keeps the unscaled design values in dynamic properties
 * such as MinSizeScaled, so a second pass starts from the design and not from the last result. The
 * tree functions take the factor as an argument, while scaleWidget() reads it from the current
 * application style. That style is global and outlives a test, so tests that depend on it install
 * their own first.
 */
#include "StyleTestSupport.h"

#include "styles/Style.h"
#include "styles/VorlaStyle.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vorla::Style;

TEST(StyleScale, ScreenCapTable)
{
    EXPECT_EQ(screenCapFor(1920, 1080), 2.0);
    EXPECT_EQ(screenCapFor(1280, 800), 1.5);
    EXPECT_EQ(screenCapFor(3840, 2160), 3.0);
    EXPECT_EQ(screenCapFor(800, 600), 1.0);
    // A screen far smaller than 800 x 600 still gets 1.0, so the cap doesn't shrink the interface.
    EXPECT_EQ(screenCapFor(100, 100), 1.0);
    EXPECT_EQ(screenCapFor(2560, 1440), 3.0); // min(2.88, 2.84) above 2: half steps
}

// The automatic scale remembers its value for the process: one case each.
TEST(StyleScale, AutoScaleAt72Dpi) { EXPECT_EQ(autoScaleFactorFor(1920, 1080, 72), 1.0); }
// The expected values fit dpi / 72: 144 / 72 is 2.0, and 100.9 / 72 is about 1.40, which ends up
// at 1.5.
TEST(StyleScale, AutoScaleAt100Dpi) { EXPECT_EQ(autoScaleFactorFor(1920, 1080, 100.9), 1.5); }
TEST(StyleScale, AutoScaleAt144Dpi) { EXPECT_EQ(autoScaleFactorFor(1920, 1080, 144), 2.0); }
TEST(StyleScale, AutoScaleNeverGrows)
{
    // The order matters: this call stores 1.5, which then limits the other two, although 144 dpi
    // gives 2.0 when it is asked first.
    EXPECT_EQ(autoScaleFactorFor(1920, 1080, 100), 1.5);
    EXPECT_EQ(autoScaleFactorFor(1920, 1080, 144), 1.5);
    EXPECT_EQ(autoScaleFactorFor(3840, 2160, 300), 1.5);
}

TEST(StyleScale, ApplyStyleClearsMarksAndSetsTheFont)
{
    StyleTest::app();
    QWidget window;
    auto* marked = new QWidget(&window);
    marked->setProperty("FakeDisabled", true);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    // An explicit palette sets WA_SetPalette; the attribute must be gone afterwards, so that the
    // widget inherits its colours again.
    marked->setPalette(red);
    marked->setProperty("FakePalette", true);
    QPixmap cached(2, 2);
    // A probe entry shows whether applyStyle() empties the pixmap cache, which could otherwise
    // hand out images of the old style.
    QPixmapCache::insert("probe", cached);

    auto* style = createStyle("VorlaStyle");
    applyStyle(style, 1.0);
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_FALSE(marked->property("FakeDisabled").isValid());
    EXPECT_FALSE(marked->property("FakePalette").isValid());
    EXPECT_FALSE(marked->testAttribute(Qt::WA_SetPalette));
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find("probe", &found));
    // The offscreen screen (800 x 600) caps every scale at 1.
    EXPECT_EQ(scaleFactor(), 1.0);
    EXPECT_EQ(QApplication::font().pixelSize(), 12);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), style->standardPalette().color(QPalette::Window));
}

TEST(StyleScale, TreeScalesFromDesignSizes)
{
    StyleTest::app();
    QWidget top;
    top.setMinimumSize(100, 50);
    // 16777215 is Qt's QWIDGETSIZE_MAX, meaning no maximum. It must survive scaling as it is, or
    // the height would become limited.
    top.setMaximumSize(400, 16777215);
    auto* layout = new QVBoxLayout(&top);
    layout->setContentsMargins(4, 6, 8, 10);
    layout->setSpacing(5);
    auto* child = new QWidget;
    child->setMinimumSize(20, 10);
    layout->addWidget(child);
    auto* plain = new QWidget; // minimum (0, 0), no maximum
    layout->addWidget(plain);

    scaleWidgetTree(&top, true, 1.5);
    // The second factor replaces the first: 100 * 2.0 = 200, not 100 * 1.5 * 2.0 = 300.
    scaleWidgetTree(&top, true, 2.0);
    EXPECT_EQ(top.minimumSize(), QSize(200, 100));
    EXPECT_EQ(top.maximumSize(), QSize(800, 16777215));
    EXPECT_EQ(child->minimumSize(), QSize(40, 20));
    EXPECT_EQ(layout->contentsMargins(), QMargins(8, 12, 16, 20));
    EXPECT_EQ(layout->spacing(), 10);
    // A minimum of zero and a missing maximum leave nothing to scale, so no design value is
    // stored.
    EXPECT_FALSE(plain->property("MinSizeScaled").isValid());
    EXPECT_FALSE(plain->property("MaxSizeScaled").isValid());
    EXPECT_EQ(top.property("MinSizeScaled").toSize(), QSize(100, 50));
    // The QRect is just a carrier for four numbers: left, top, right and bottom margin sit in x,
    // y, width and height.
    EXPECT_EQ(layout->property("MarginsScaled").toRect(), QRect(4, 6, 8, 10));

    // A factor of 1.0 brings back the exact design sizes, since they come from the stored values
    // and not from a division.
    scaleWidgetTree(&top, true, 1.0);
    EXPECT_EQ(top.minimumSize(), QSize(100, 50));
    EXPECT_EQ(top.maximumSize(), QSize(400, 16777215));
    EXPECT_EQ(child->minimumSize(), QSize(20, 10));
    EXPECT_EQ(layout->contentsMargins(), QMargins(4, 6, 8, 10));
    EXPECT_EQ(layout->spacing(), 5);

    // Truncation, and the cap of scaled components.
    QWidget odd;
    odd.setMinimumSize(3, 5);
    odd.setMaximumSize(10000000, 7);
    scaleWidgetTree(&odd, false, 1.75);
    // 3 * 1.75 = 5.25 becomes 5 and 5 * 1.75 = 8.75 becomes 8. For the maximum, 17500000 is cut to
    // 16777215 and 12.25 becomes 12.
    EXPECT_EQ(odd.minimumSize(), QSize(5, 8));
    EXPECT_EQ(odd.maximumSize(), QSize(16777215, 12));
}

TEST(StyleScale, LayoutConstraintsOwnTheSizes)
{
    StyleTest::app();
    // The flags tell which limit is scaled and remembered. A limit that the layout computes itself
    // is left alone, but with SetFixedSize both are still handled.
    for (const auto& [constraint, minScaled, maxScaled] :
         {std::tuple{QLayout::SetFixedSize, true, true}, std::tuple{QLayout::SetMinAndMaxSize, false, false},
          std::tuple{QLayout::SetMinimumSize, false, true}, std::tuple{QLayout::SetMaximumSize, true, false}}) {
        SCOPED_TRACE(int(constraint));
        QWidget w;
        auto* layout = new QHBoxLayout(&w);
        layout->setSizeConstraint(constraint);
        w.setMinimumSize(10, 10);
        w.setMaximumSize(50, 50);
        // Read back instead of assuming 10 and 50, because a layout constraint can change a
        // widget's limits.
        const QSize min = w.minimumSize(), max = w.maximumSize();
        scaleWidgetTree(&w, false, 2.0);
        EXPECT_EQ(w.property("MinSizeScaled").isValid(), minScaled);
        EXPECT_EQ(w.property("MaxSizeScaled").isValid(), maxScaled);
        if (minScaled) {
            EXPECT_EQ(w.property("MinSizeScaled").toSize(), min);
        }
        if (maxScaled) {
            EXPECT_EQ(w.property("MaxSizeScaled").toSize(), max);
        }
    }
}

TEST(StyleScale, IgnoreScaleAndGrids)
{
    StyleTest::app();
    QWidget top;
    top.setMinimumSize(30, 30);
    auto* outer = new QVBoxLayout(&top);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(3);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QWidget, 0, 0);
    grid->addWidget(new QWidget, 1, 1);
    grid->setRowMinimumHeight(0, 10);
    grid->setColumnMinimumWidth(1, 7);
    auto* kid = new QWidget;
    kid->setMinimumSize(4, 4);
    grid->addWidget(kid, 1, 0);
    // With false as the last argument the mark stays on this one object, so children of an ignored
    // widget or layout still scale: kid goes from 4 to 8.
    setIgnoreScale(&top, true, false);
    setIgnoreScale(outer, true, false);

    scaleWidgetTree(&top, true, 2.0);
    EXPECT_EQ(top.minimumSize(), QSize(30, 30));
    EXPECT_EQ(outer->contentsMargins(), QMargins(2, 2, 2, 2));
    EXPECT_EQ(outer->spacing(), 3);
    EXPECT_EQ(kid->minimumSize(), QSize(8, 8));
    // The nested grid scales; its zero spacings are stored all the same.
    EXPECT_EQ(grid->rowMinimumHeight(0), 20);
    EXPECT_EQ(grid->columnMinimumWidth(1), 14);
    // Minimum sizes of a grid are stored as one text with an entry per row or column: row 0 has
    // 10, row 1 has none.
    EXPECT_EQ(grid->property("MinRowScaled").toString(), "10,0");
    EXPECT_EQ(grid->property("MinColumnScaled").toString(), "0,7");
    EXPECT_TRUE(grid->property("VSpacingScaled").isValid());
    EXPECT_FALSE(outer->property("SpacingScaled").isValid());

    // A design text of another row count is ignored.
    grid->setProperty("MinRowScaled", "5,5,5");
    // The grid has two rows but the text has three entries, so the rows keep their 20. The columns
    // still match their text "0,7" and scale to 7 * 3 = 21.
    scaleLayout(grid, 3.0);
    EXPECT_EQ(grid->rowMinimumHeight(0), 20);
    EXPECT_EQ(grid->columnMinimumWidth(1), 21);

    // Removing the mark, recursively through widgets and layouts.
    setIgnoreScale(&top, true, true);
    EXPECT_TRUE(kid->property("IgnoreScale").isValid());
    EXPECT_TRUE(grid->property("IgnoreScale").isValid());
    // Clearing must go as deep as setting did, or a leftover mark would keep part of the tree
    // unscaled.
    setIgnoreScale(&top, false, true);
    EXPECT_FALSE(top.property("IgnoreScale").isValid());
    EXPECT_FALSE(kid->property("IgnoreScale").isValid());
    EXPECT_FALSE(outer->property("IgnoreScale").isValid());
    setIgnoreScale(nullptr, true, true);
}

TEST(StyleScale, SeparatorLineStaysOnePixel)
{
    StyleTest::app();
    QFrame line;
    line.setFrameShape(QFrame::HLine);
    line.setFrameShadow(QFrame::Sunken);
    // The second argument decides whether the thickness is exempt from scaling: with true it stays
    // 1 at a factor of 2, with false it becomes 2, as the vertical line below shows.
    makeSeparatorLine(&line, true);
    EXPECT_EQ(line.frameShape(), QFrame::HLine);
    EXPECT_EQ(line.frameShadow(), QFrame::Plain);
    scaleWidgetTree(&line, true, 2.0);
    EXPECT_EQ(line.minimumHeight(), 1);
    EXPECT_EQ(line.maximumHeight(), 1);
    QFrame vline;
    vline.setFrameShape(QFrame::VLine);
    makeSeparatorLine(&vline, false);
    EXPECT_EQ(vline.maximumWidth(), 1);
    scaleWidgetTree(&vline, true, 2.0);
    EXPECT_EQ(vline.maximumWidth(), 2);
}

TEST(StyleScale, Choosers)
{
    StyleTest::app();
    QComboBox styles;
    // "MidStyle" is not among the listed names, yet the chooser must show it as ModernMidShadow,
    // at index 2.
    QApplication::setStyle(createStyle("MidStyle"));
    fillStyleCombo(&styles);
    ASSERT_EQ(styles.count(), 3);
    EXPECT_EQ(styles.itemData(0).toString(), "ModernDarkShadow");
    EXPECT_EQ(styles.itemData(1).toString(), "ModernLightShadow");
    EXPECT_EQ(styles.itemData(2).toString(), "ModernMidShadow");
    EXPECT_EQ(styles.currentIndex(), 2);
    EXPECT_EQ(styles.iconSize(), QSize(0, 0));
    QApplication::setStyle(createStyle("ModernLightShadow"));
    // Filling the same combo box again replaces its entries, so the count stays 3 while the
    // selection follows the new style.
    fillStyleCombo(&styles);
    EXPECT_EQ(styles.count(), 3);
    EXPECT_EQ(styles.currentIndex(), 1);

    // An 800 x 600 screen offers only 100 %.
    QComboBox scales;
    fillScaleCombo(&scales);
    ASSERT_EQ(scales.count(), 3);
    EXPECT_EQ(scales.itemText(0), "Auto");
    // The stored value 0.0 stands for the automatic scale; real factors are stored as numbers such
    // as 1.0.
    EXPECT_EQ(scales.itemData(0).toDouble(), 0.0);
    EXPECT_EQ(scales.itemText(2), "100%");
    EXPECT_EQ(scales.itemData(2).toDouble(), 1.0);
    EXPECT_EQ(scales.currentIndex(), 0);
    fillStyleCombo(nullptr);
    fillScaleCombo(nullptr);
}

TEST(StyleScale, ComboEditableKeepsTheIndex)
{
    StyleTest::app();
    QComboBox combo;
    combo.addItems({"a", "b", "c"});
    // The last item is chosen because index 0 could also be the result of a reset.
    combo.setCurrentIndex(2);
    setComboEditable(&combo, true, true);
    EXPECT_TRUE(combo.isEditable());
    EXPECT_EQ(combo.currentIndex(), 2);
    setComboEditable(&combo, false, true);
    EXPECT_FALSE(combo.isEditable());
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST(StyleScale, ModernAndDarkShadowTests)
{
    StyleTest::app();
    QApplication::setStyle(createStyle("VorlaStyle"));
    EXPECT_FALSE(isModernStyle());
    EXPECT_FALSE(isDarkShadowTheme());
    QApplication::setStyle(createStyle("ModernDarkShadow"));
    EXPECT_TRUE(isModernStyle());
    EXPECT_TRUE(isDarkShadowTheme());
}

TEST(StyleScale, ScaleWidgetUsesTheStyleScale)
{
    StyleTest::app();
    QWidget top;
    top.setMinimumSize(10, 20);
    auto* child = new QWidget(&top);
    child->setMinimumSize(6, 6);

    // Not one of the program's styles: nothing changes.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Fusion provides no scale of the program's own, so the call must neither resize the widgets
    // nor store design values.
    scaleWidget(&top, true);
    EXPECT_EQ(top.minimumSize(), QSize(10, 20));
    EXPECT_FALSE(top.property("MinSizeScaled").isValid());

    // The style's own scale (the offscreen screen would cap applyStyle at 1).
    auto* style = new VorlaStyle;
    style->setScale(1.5);
    QApplication::setStyle(style);
    // Without recursion only the top widget grows: 10 * 1.5 = 15 and 20 * 1.5 = 30.
    scaleWidget(&top, false);
    EXPECT_EQ(top.minimumSize(), QSize(15, 30));
    EXPECT_EQ(child->minimumSize(), QSize(6, 6));
    scaleWidget(&top, true);
    // The repeated call leaves the top widget at 15 x 30 because it works from the stored 10 x 20.
    // Only the child changes, 6 * 1.5 = 9.
    EXPECT_EQ(top.minimumSize(), QSize(15, 30));
    EXPECT_EQ(child->minimumSize(), QSize(9, 9));
    scaleWidget(nullptr, true);
    // Replaces the style of scale 1.5, so that it doesn't stay installed for tests that run later
    // in the same process.
    QApplication::setStyle(createStyle("VorlaStyle"));
}

namespace {
// A widget whose size hint changes without telling its layout.
class HintWidget : public QWidget {
public:
    QSize hint{10, 10};
    QSize sizeHint() const override { return hint; }
};
} // namespace

TEST(StyleScale, RecursiveGeometryUpdatesReachNestedItems)
{
    StyleTest::app();
    {
        // A nested layout and its items are invalidated too, not only the top.
        QWidget top;
        auto* outer = new QVBoxLayout(&top);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* inner = new QHBoxLayout;
        inner->setContentsMargins(0, 0, 0, 0);
        outer->addLayout(inner);
        auto* spacer = new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed);
        inner->addItem(spacer);
        auto* leaf = new HintWidget;
        // An empty hint leaves the spacer as the only source of the height 10, so later changes
        // can be traced to it.
        leaf->hint = QSize(0, 0);
        inner->addWidget(leaf);
        // Showing the widget activates its layouts, and reading the size hint below fills their
        // caches; the stale state tested next depends on that.
        top.show();
        ASSERT_EQ(outer->sizeHint().height(), 10);
        spacer->changeSize(30, 40, QSizePolicy::Fixed, QSizePolicy::Fixed); // tells no layout
        outer->invalidate();
        EXPECT_EQ(outer->sizeHint().height(), 10); // the nested layout's cache is stale
        invalidateLayoutRecursive(outer);
        // Now the nested layout asks the spacer again, and its new height of 40 comes through.
        EXPECT_EQ(outer->sizeHint().height(), 40);
        EXPECT_EQ(leaf->geometry().height(), top.height()); // activated: the items were placed
        invalidateLayoutRecursive(nullptr);
    }
    {
        // A grandchild's new hint reaches the top widget's layout.
        QWidget top;
        auto* layout = new QVBoxLayout(&top);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* middle = new QWidget;
        layout->addWidget(middle);
        auto* middleLayout = new QVBoxLayout(middle);
        middleLayout->setContentsMargins(0, 0, 0, 0);
        auto* leaf = new HintWidget;
        middleLayout->addWidget(leaf);
        top.show();
        ASSERT_EQ(layout->sizeHint(), QSize(10, 10));
        leaf->hint = QSize(50, 20);
        // Two layouts lie between the leaf and this hint, and both still hold 10 x 10 in their
        // caches.
        EXPECT_EQ(layout->sizeHint(), QSize(10, 10));
        // The update has to start at the leaf's level: refreshing only the top layout would read
        // the old hint from middleLayout.
        updateGeometryRecursive(&top);
        EXPECT_EQ(layout->sizeHint(), QSize(50, 20));
        updateGeometryRecursive(nullptr);
    }
}
