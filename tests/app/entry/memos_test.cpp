// The memos of the window under typing: the 78-byte break of the other requirements, the 80-byte
// limiter of the samplers on key and mouse release, refused characters.
#include "entrywindow.h"

#include <app/entry/fmbase1.h>
#include <controls/edits.h>
#include <controls/pagecontrol.h>
#include <window/panel.h>

#include <common/printers.h>
#include <common/testdialogs.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <memory>

namespace {

// Sends the text as one input method commit, which brings no key press or release with it.
void commit(QWidget *w, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

using WindowMemos = EntryWindowTest;

} // namespace

TEST_F(WindowMemos, SeventyEightAsciiStartANewLine)
{
    w->Memo1->setFocus();
    // The break comes with the 78th character itself, not with the one after it, so the b typed
    // next already lands on the second line.
    QTest::keyClicks(w->Memo1, QString(78, 'a'));
    EXPECT_EQ(w->Memo1->toPlainText(), QString(78, 'a') + "\n");
    EXPECT_EQ(w->Memo1->textCursor().blockNumber(), 1);
    QTest::keyClicks(w->Memo1, "b");
    EXPECT_EQ(w->Memo1->Lines(), (QStringList{QString(78, 'a'), "b"}));
}

TEST_F(WindowMemos, ChineseAtSeventySevenMovesWhole)
{
    w->HPageControl1->setCurrentWidget(w->TabSheet1);
    w->Memo2->setFocus();
    // 77 bytes plus a two-byte character make 79, one too many; the character is not split but
    // moves down whole, and the caret follows to just behind it.
    QTest::keyClicks(w->Memo2, QString(77, 'a'));
    commit(w->Memo2, QStringLiteral("中"));
    EXPECT_EQ(w->Memo2->Lines(), (QStringList{QString(77, 'a'), QStringLiteral("中")}));
    EXPECT_EQ(w->Memo2->textCursor().blockNumber(), 1);
    EXPECT_EQ(w->Memo2->textCursor().positionInBlock(), 1);
}

TEST_F(WindowMemos, TypingInsideAFullLineLosesNothing)
{
    w->Memo1->SetLines({QString(78, 'a'), "next"});
    w->Memo1->setFocus();
    QTextCursor c = w->Memo1->textCursor();
    // Ten characters into the first line, which is already full at 78.
    c.setPosition(10);
    w->Memo1->setTextCursor(c);
    QTest::keyClicks(w->Memo1, "XY");
    const QStringList lines = w->Memo1->Lines();
    // Joined without breaks, the text shows that nothing was lost or reordered, wherever the
    // overflow went: 10 + 2 + 68 characters, then the old second line.
    EXPECT_EQ(lines.join(QString()), QString(10, 'a') + "XY" + QString(68, 'a') + "next");
    for (const QString &l : lines)
        EXPECT_LE(l.size(), 78);
    EXPECT_EQ(w->Memo1->textCursor().blockNumber(), 0);
    // 10 + 2: the caret stays behind the typed text instead of following the overflow.
    EXPECT_EQ(w->Memo1->textCursor().positionInBlock(), 12);
}

TEST_F(WindowMemos, SamplersCutOnKeyRelease)
{
    // The inner page control sits on a page of the outer one, so both must be switched before the
    // memo is visible and can take the focus.
    w->HPageControl1->setCurrentWidget(w->TabSheet2);
    w->HPageControl2->setCurrentWidget(w->TabSheet4);
    w->Memo3->setFocus();
    QTest::keyClicks(w->Memo3, QString(81, 'n'));
    EXPECT_EQ(w->Memo3->Lines(), (QStringList{QString(80, 'n'), "n"}));
}

TEST_F(WindowMemos, Memo4IsCutOnlyOnMouseRelease)
{
    w->HPageControl1->setCurrentWidget(w->TabSheet2);
    w->HPageControl2->setCurrentWidget(w->TabSheet4);
    w->Memo4->setFocus();
    // keyClicks sends a release after each press, so an uncut line of 85 shows that key releases
    // do not trigger the limiter here.
    QTest::keyClicks(w->Memo4, QString(85, 'e'));
    EXPECT_EQ(w->Memo4->Lines(), QStringList{QString(85, 'e')});
    // Mouse events of a scroll area arrive at its viewport, so the click goes there and not to the
    // memo itself.
    QTest::mouseClick(w->Memo4->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->Memo4->Lines(), (QStringList{QString(80, 'e'), QString(5, 'e')}));
}

TEST_F(WindowMemos, CharactersOutsideBig5AreRefusedWithAMessage)
{
    w->HEdit2->setFocus();
    // The character that can be stored is kept although it came in the same commit as the refused
    // one.
    commit(w->HEdit2, QStringLiteral("甲😀"));
    EXPECT_EQ(w->HEdit2->Text(), QStringLiteral("甲"));
    EXPECT_EQ(w->panMsg->Caption(), QStringLiteral("此字無法存入磁碟片資料,請改用其他字!"));
    w->Memo1->setFocus();
    commit(w->Memo1, QStringLiteral("₩"));
    EXPECT_TRUE(w->Memo1->toPlainText().isEmpty());
}
