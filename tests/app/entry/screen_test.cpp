// What the user sees of the entry window: its size in read-only mode, the faces of its captions.
#include <app/entry/fmbase1.h>
#include <controls/pagecontrol.h>
#include <gui/fonts.h>
#include <navigator/navigator.h>
#include <navigator/speedbutton.h>

#include <common/printers.h>
#include <common/testdialogs.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTabBar>
#include <QTest>
#include <QTextLayout>

#include <memory>

namespace {

std::unique_ptr<TfmBase1> ShownWindow(const QString &access)
{
    SetLaunchArguments(QStringList{"RUN", "", "tester", "", "", "KDX5172", QStringLiteral("委託試驗申請書"), access});
    std::unique_ptr<TfmBase1> w(TfmBase::CreateForm<TfmBase1>());
    SetLaunchArguments(std::nullopt);
    w->show();
    QApplication::setActiveWindow(w.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->PagesBuilt(); }));
    QCoreApplication::processEvents();
    return w;
}

// The read-only bar shows six buttons and the window's own, in two rows: the window keeps its size, and the
// client panel below the bar and the title bar gives way.
TEST(EntryScreen, ReadOnlyBarTakesItsRowsFromTheClientPanel)
{
    InstallFontSubstitutions();
    TTestDialogs dialogs;
    const std::unique_ptr<TfmBase1> writable = ShownWindow(QStringLiteral("W"));
    const std::unique_ptr<TfmBase1> readOnly = ShownWindow(QStringLiteral("R"));
    ASSERT_TRUE(readOnly->ReadOnly());
    EXPECT_EQ(writable->size(), QSize(792, 566));
    EXPECT_EQ(readOnly->size(), QSize(792, 566));
    EXPECT_EQ(writable->NAV->height(), 26);
    EXPECT_EQ(readOnly->NAV->height(), 51);
    EXPECT_EQ(readOnly->panTitle->y(), 51);
    EXPECT_EQ(readOnly->panMain->geometry(), QRect(0, 73, 792, 566 - 73));
    EXPECT_EQ(writable->panMain->geometry(), QRect(0, 48, 792, 566 - 48));
    // Every button of the bar lies inside the window.
    for (const TSpeedButton *b : readOnly->NAV->findChildren<TSpeedButton *>()) {
        if (!b->isVisible())
            continue;
        const QRect r(b->mapTo(readOnly.get(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(readOnly->rect().contains(r)) << b->Caption().toStdString();
    }
    // The window stays put when it is shown again.
    readOnly->hide();
    readOnly->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(readOnly->size(), QSize(792, 566));
}

// The tab captions ask for "MS Sans Serif": they show in a plain Ming face that holds their Chinese characters,
// not in the brush-style Kai face nor a face without Chinese glyphs.
TEST(EntryScreen, TabCaptionsShowInAMingFace)
{
    InstallFontSubstitutions();
    TTestDialogs dialogs;
    const std::unique_ptr<TfmBase1> w = ShownWindow(QStringLiteral("W"));
    for (THPageControl *pages : {w->HPageControl1, w->HPageControl2}) {
        const QTabBar *bar = pages->tabBar();
        EXPECT_EQ(bar->font().family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(QFontInfo(bar->font()).family(), QStringLiteral("AR PL UMing TW"));
        EXPECT_EQ(QFontInfo(pages->TabFont()).family(), QStringLiteral("AR PL UMing TW"));
        // The face that really draws each caption, fallbacks for missing glyphs included.
        for (int i = 0; i < bar->count(); ++i) {
            QTextLayout layout(bar->tabText(i), bar->font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            ASSERT_FALSE(runs.isEmpty());
            for (const QGlyphRun &run : runs)
                EXPECT_EQ(run.rawFont().familyName().toLower(), QStringLiteral("ar pl uming tw"))
                    << bar->tabText(i).toStdString();
        }
    }
}

} // namespace
