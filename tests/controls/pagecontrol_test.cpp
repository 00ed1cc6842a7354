// The page control: the active tab drawn again in TabFont, tab images by tab number, hidden tabs skipped.

#include <controls/imagelist.h>
#include <controls/pagecontrol.h>
#include <frame/exceptions.h>

#include <common/printers.h>
#include <common/testdialogs.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTabBar>

#include <memory>
#include <stdexcept>

namespace {

struct LayoutRow {
    const char *name;
    QRect tab;
    QSize image, text;
    int frame;
    QRect fill, text_box;
    QPoint imagePos;
};

class ActiveTabLayout : public testing::TestWithParam<LayoutRow> {};

TEST_P(ActiveTabLayout, FillInsetImageThenCaption)
{
    const LayoutRow &r = GetParam();
    const TActiveTabLayout l = LayoutActiveTab(r.tab, r.image, r.text, r.frame);
    EXPECT_EQ(l.Fill, r.fill);
    EXPECT_EQ(l.Text, r.text_box);
    if (!r.image.isEmpty())
        EXPECT_EQ(l.ImagePos, r.imagePos);
}

// A 100 x 24 tab: after the 4-pixel inset the box spans x 4..96, y 4..20 (edges exclusive).
INSTANTIATE_TEST_SUITE_P(Cases, ActiveTabLayout, testing::Values(
    // dy = (16-14)/2 = 1, dx = (92-40)/2 = 26: top +0, left +25, bottom -0.
    LayoutRow{"caption", QRect(0, 0, 100, 24), QSize(), QSize(40, 14), 0,
              QRect(0, 0, 100, 24), QRect(29, 4, 67, 16), {}},
    // Odd room: dy = 3/2 = 1, dx = 51/2 = 25, remainders dropped.
    LayoutRow{"oddRoom", QRect(10, 2, 100, 24), QSize(), QSize(41, 13), 0,
              QRect(10, 2, 100, 24), QRect(38, 6, 68, 16), {}},
    // A caption taller and wider than the box: dy = -4/2 = -2, dx = -9/2 = -4 (toward zero, not -5).
    LayoutRow{"tooLarge", QRect(0, 0, 20, 24), QSize(), QSize(21, 20), 0,
              QRect(0, 0, 20, 24), QRect(-1, 1, 17, 22), {}},
    // Image 16 x 12 at the left, centred in height; the caption box starts 4 pixels after it.
    LayoutRow{"image", QRect(0, 0, 100, 24), QSize(16, 12), QSize(40, 14), 0,
              QRect(0, 0, 100, 24), QRect(39, 4, 57, 16), QPoint(4, 6)},
    // The style's outline is spared by the fill only; the placement still counts from the tab's rectangle.
    LayoutRow{"frame", QRect(0, 0, 100, 24), QSize(), QSize(40, 14), 2,
              QRect(2, 2, 96, 20), QRect(29, 4, 67, 16), {}}),
    [](const auto &info) { return std::string(info.param.name); });

QPixmap Solid(const QColor &c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return p;
}

QColor IconColor(const QIcon &icon)
{
    return icon.isNull() ? QColor() : icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

int BluePixels(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.blue() > c.red() + 80 && c.blue() > c.green() + 80;
        }
    return n;
}

class PageControlTest : public testing::Test
{
protected:
    PageControlTest()
    {
        for (const char *caption : {"申請人", "產品資料", "物品試驗", "取樣資料"})
            Pages.addTab(new QWidget, QString::fromUtf8(caption));
        Pages.resize(420, 200);
    }
    std::unique_ptr<TImageList> TwoImages()
    {
        auto list = std::make_unique<TImageList>();
        list->Add(Solid(Qt::red));
        list->Add(Solid(Qt::green));
        return list;
    }
    QList<QColor> Icons() const
    {
        QList<QColor> out;
        for (int i = 0; i < Pages.count(); ++i)
            out << IconColor(Pages.tabIcon(i));
        return out;
    }
    THPageControl Pages;
};

TEST_F(PageControlTest, TabFontStartsAsTheControlsFontInBlue)
{
    EXPECT_EQ(Pages.TabFont().family(), Pages.font().family());
    EXPECT_EQ(Pages.TabFont().pointSize(), Pages.font().pointSize());
    EXPECT_EQ(Pages.TabFontColor(), clBlue);
    EXPECT_EQ(Pages.Images(), nullptr);
    EXPECT_FALSE(Pages.InChange());
}

TEST_F(PageControlTest, ActiveTabCaptionIsDrawnInTabFontColour)
{
    Pages.show();
    const QImage before = Pages.tabBar()->grab().toImage();
    EXPECT_GT(BluePixels(before, Pages.tabBar()->tabRect(0)), 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(BluePixels(before, Pages.tabBar()->tabRect(i)), 0) << "inactive tab " << i;

    Pages.setCurrentIndex(2);
    const QImage after = Pages.tabBar()->grab().toImage();
    EXPECT_EQ(BluePixels(after, Pages.tabBar()->tabRect(0)), 0);
    EXPECT_GT(BluePixels(after, Pages.tabBar()->tabRect(2)), 0);

    Pages.SetTabFontColor(clRed);
    EXPECT_EQ(BluePixels(Pages.tabBar()->grab().toImage(), Pages.tabBar()->tabRect(2)), 0);
}

// Counts the tab bar's paint events, to see a repaint happen before the setter returns.
struct PaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        Paints += e->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(PageControlTest, ChangingTabFontRepaintsAtOnce)
{
    Pages.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    Pages.tabBar()->installEventFilter(&counter);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    Pages.SetTabFont(f);
    EXPECT_GE(counter.Paints, 1);   // no event loop ran in between
    EXPECT_EQ(Pages.TabFont().pixelSize(), 11);
    EXPECT_EQ(Pages.TabFontColor(), clBlue);   // the colour is the font's own, kept apart
}

TEST_F(PageControlTest, TwoImagesFourTabs)
{
    auto list = TwoImages();
    Pages.SetImages(list.get());
    EXPECT_EQ(Icons(), (QList<QColor>{Qt::red, Qt::green, QColor(), QColor()}));
    EXPECT_EQ(Pages.tabBar()->iconSize(), QSize(16, 16));
}

TEST_F(PageControlTest, HiddenTabIsSkippedInTheNumbering)
{
    auto list = TwoImages();
    Pages.SetImages(list.get());
    Pages.SetTabVisible(0, false);
    EXPECT_EQ(Pages.TabIndexOf(0), -1);
    EXPECT_EQ(Pages.TabIndexOf(1), 0);
    EXPECT_EQ(Pages.TabIndexOf(3), 2);
    EXPECT_EQ(Icons(), (QList<QColor>{QColor(), Qt::red, Qt::green, QColor()}));

    // The platform's own call renumbers as well once the bar lays its tabs out.
    Pages.show();
    Pages.setTabVisible(0, true);
    Pages.setTabVisible(2, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(Icons(), (QList<QColor>{Qt::red, Qt::green, QColor(), QColor()}));
}

TEST_F(PageControlTest, ActiveTabShowsItsImageAndCaptionWithAHiddenTabBeforeIt)
{
    auto list = TwoImages();
    Pages.SetImages(list.get());
    Pages.SetTabVisible(0, false);
    Pages.setCurrentIndex(2);   // tab number 1: the green image
    Pages.show();
    const QImage img = Pages.tabBar()->grab().toImage();
    const QRect r = Pages.tabBar()->tabRect(2);
    const TActiveTabLayout l = LayoutActiveTab(r, QSize(16, 16), QSize(1, 1));
    EXPECT_EQ(img.pixelColor(l.ImagePos + QPoint(8, 8)), QColor(Qt::green));
    EXPECT_GT(BluePixels(img, r), 0);
}

TEST_F(PageControlTest, ListChangesReachTheTabs)
{
    auto list = TwoImages();
    Pages.SetImages(list.get());
    list->Add(Solid(Qt::blue));
    EXPECT_EQ(Icons(), (QList<QColor>{Qt::red, Qt::green, Qt::blue, QColor()}));
    list->Replace(0, Solid(Qt::black));
    EXPECT_EQ(IconColor(Pages.tabIcon(0)), QColor(Qt::black));
    Pages.addTab(new QWidget, QStringLiteral("第五"));   // a new tab takes its number's image, here none
    list->Add(Solid(Qt::yellow));
    list->Add(Solid(Qt::cyan));
    EXPECT_EQ(IconColor(Pages.tabIcon(4)), QColor(Qt::cyan));
}

TEST_F(PageControlTest, RemovedListClearsImagesAndReference)
{
    auto list = TwoImages();
    Pages.SetImages(list.get());
    list.reset();
    EXPECT_EQ(Pages.Images(), nullptr);
    EXPECT_EQ(Icons(), (QList<QColor>{QColor(), QColor(), QColor(), QColor()}));
    Pages.show();
    EXPECT_FALSE(Pages.tabBar()->grab().isNull());   // painting without the list is safe
}

TEST_F(PageControlTest, ReplacedListNoLongerTouchesTheControl)
{
    auto a = TwoImages();
    auto b = std::make_unique<TImageList>();
    b->Add(Solid(Qt::blue));
    Pages.SetImages(a.get());
    Pages.SetImages(b.get());
    EXPECT_EQ(Icons(), (QList<QColor>{Qt::blue, QColor(), QColor(), QColor()}));
    a->Replace(0, Solid(Qt::black));
    a->Add(Solid(Qt::yellow));
    a.reset();
    EXPECT_EQ(Pages.Images(), b.get());
    EXPECT_EQ(Icons(), (QList<QColor>{Qt::blue, QColor(), QColor(), QColor()}));
    Pages.SetImages(nullptr);
    EXPECT_EQ(Icons(), (QList<QColor>{QColor(), QColor(), QColor(), QColor()}));
}

TEST_F(PageControlTest, OnChangeRunsInsideTheChange)
{
    QList<bool> seen;
    QObject *sender = nullptr;
    Pages.OnChange = [&](QObject *s) {
        sender = s;
        seen << Pages.InChange();
    };
    Pages.setCurrentIndex(1);
    EXPECT_EQ(sender, &Pages);
    EXPECT_EQ(seen, QList<bool>{true});
    EXPECT_FALSE(Pages.InChange());
}

TEST_F(PageControlTest, FailingOnChangeIsShownAndTheChangeEnds)
{
    TTestDialogs dialogs;
    Pages.OnChange = [](QObject *) { throw Exception(QStringLiteral("換頁失敗")); };
    Pages.setCurrentIndex(3);
    EXPECT_EQ(Pages.currentIndex(), 3);
    EXPECT_FALSE(Pages.InChange());
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("換頁失敗"));
}

TEST(PageControlEmpty, NoActivePageDrawsNothing)
{
    THPageControl empty;
    empty.resize(200, 100);
    empty.show();
    EXPECT_EQ(empty.currentIndex(), -1);
    empty.Loaded();
    EXPECT_FALSE(empty.grab().isNull());   // the paint after the platform's finds no tab and leaves it
}

} // namespace
