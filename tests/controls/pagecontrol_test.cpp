// The page control: the active tab drawn again in TabFont, tab images by tab number, hidden tabs skipped.

#include <controls/combos.h>
#include <controls/edits.h>
#include <controls/imagelist.h>
#include <controls/maskedits.h>
#include <controls/pagecontrol.h>
#include <controls/radiogroups.h>
#include <frame/exceptions.h>

#include <common/printers.h>
#include <common/testdialogs.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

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

void ClickTab(THPageControl &pages, int index)
{
    QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(index).center());
}

// A page control on a shown and active window, as a user meets it.
class ShownPageControlTest : public PageControlTest
{
protected:
    void SetUp() override
    {
        Pages.setParent(&Window);
        Window.resize(420, 200);
        Window.show();
        QApplication::setActiveWindow(&Window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }
    void TearDown() override { Pages.setParent(nullptr); }
    QWidget Window;
};

TEST_F(ShownPageControlTest, OnChangeRunsInsideTheChange)
{
    QList<bool> seen;
    QObject *sender = nullptr;
    Pages.OnChange = [&](QObject *s) {
        sender = s;
        seen << Pages.InChange();
    };
    ClickTab(Pages, 1);
    EXPECT_EQ(sender, &Pages);
    EXPECT_EQ(seen, QList<bool>{true});
    EXPECT_FALSE(Pages.InChange());
}

TEST_F(ShownPageControlTest, FailingOnChangeIsShownAndTheChangeEnds)
{
    TTestDialogs dialogs;
    Pages.OnChange = [](QObject *) { throw Exception(QStringLiteral("換頁失敗")); };
    ClickTab(Pages, 3);
    EXPECT_EQ(Pages.currentIndex(), 3);
    EXPECT_FALSE(Pages.InChange());
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("換頁失敗"));
}

// OnChange is the user's change of the tab: a page the program shows, removes or inserts changes nothing of it.
TEST_F(ShownPageControlTest, OnChangeIsTheUsersTabChangeOnly)
{
    int changes = 0;
    Pages.OnChange = [&](QObject *) { ++changes; };
    Pages.setCurrentIndex(2);
    Pages.setCurrentWidget(Pages.widget(1));
    delete Pages.widget(0);   // an earlier page goes: the current one moves up, twice over in Qt's signals
    Pages.insertTab(0, new QWidget, QStringLiteral("新頁"));
    EXPECT_EQ(changes, 0);
    ClickTab(Pages, 3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Pages.currentIndex(), 3);
    QTest::keyClick(Pages.tabBar(), Qt::Key_Left);   // the tabs have the focus after the click
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Pages.currentIndex(), 2);
}

// A field whose check refuses to be left keeps its page and the focus when another page's tab is clicked; the
// check runs once, before the page goes, and OnExit does not fire.
TEST_F(ShownPageControlTest, RefusedLeaveKeepsThePageAndTheFocus)
{
    struct Row {
        const char *name;
        std::function<QWidget *(QWidget *page, int &asked)> make;
        int messages;
    };
    auto refuse = [](int &asked) { return [&asked](QObject *, bool &canLeave) { ++asked, canLeave = false; }; };
    const Row rows[] = {
        {"edit", [&](QWidget *page, int &asked) -> QWidget * {
             auto *e = new THEdit(page);
             e->OnValid = refuse(asked);
             e->OnExit = [e](QObject *) { e->setProperty("left", true); };
             return e;
         }, 0},
        {"combo box", [&](QWidget *page, int &asked) -> QWidget * {
             auto *c = new THComboBox(page);
             c->SetItems({"A", "B"});
             c->OnValid = refuse(asked);
             c->OnExit = [c](QObject *) { c->setProperty("left", true); };
             return c;
         }, 0},
        {"radio group", [&](QWidget *page, int &asked) -> QWidget * {
             auto *g = new THRadioGroup(page);
             g->SetItems({QStringLiteral("是"), QStringLiteral("否")});
             g->OnValid = refuse(asked);
             g->OnExit = [g](QObject *) { g->setProperty("left", true); };
             return g;
         }, 0},
        {"masked edit, a required position empty", [&](QWidget *page, int &asked) -> QWidget * {
             auto *m = new THMaskEdit(page);
             m->SetEditMask(QStringLiteral("!999/99/00;0;_"));
             m->OnValid = [&asked](QObject *, bool &) { ++asked; };
             m->OnExit = [m](QObject *) { m->setProperty("left", true); };
             return m;
         }, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TTestDialogs dialogs;
        Pages.setCurrentIndex(0);
        QWidget *page = Pages.widget(0);
        auto *layout = new QVBoxLayout(page);
        int asked = 0;
        QWidget *field = r.make(page, asked);
        layout->addWidget(field);
        field->show();
        field->setFocus(Qt::TabFocusReason);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused == field || field->isAncestorOf(focused));
        if (auto *m = qobject_cast<THMaskEdit *>(field))
            QTest::keyClicks(m, "1120");
        ClickTab(Pages, 1);
        EXPECT_EQ(Pages.currentIndex(), 0);
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(dialogs.Messages.size(), r.messages);
        EXPECT_FALSE(field->property("left").toBool());
        delete field;
        delete layout;
    }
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

namespace {
// The pane's frame, painted tile by tile, looks as the platform's: below the tabs (where the active tab is
// drawn again) every pixel is the plain tab widget's, at the entry window's size and at a small one.
TEST(PageControlPane, FrameLooksAsThePlatformFrame)
{
    for (const QSize size : {QSize(790, 516), QSize(140, 90)}) {
        QWidget window;
        window.resize(size.width() * 2 + 10, size.height());
        QTabWidget plain(&window);
        THPageControl pages(&window);
        for (QTabWidget *t : {&plain, static_cast<QTabWidget *>(&pages)}) {
            t->addTab(new QWidget, QStringLiteral("申請人(委託者)"));
            t->addTab(new QWidget, QStringLiteral("產品資料"));
            t->resize(size);
        }
        pages.move(size.width() + 10, 0);
        window.show();
        QCoreApplication::processEvents();
        const QImage a = plain.grab().toImage();
        const QImage b = pages.grab().toImage();
        const int top = pages.tabBar()->geometry().bottom() + 1;
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a.copy(0, top, a.width(), a.height() - top), b.copy(0, top, b.width(), b.height() - top))
            << size.width();
    }
}
} // namespace
