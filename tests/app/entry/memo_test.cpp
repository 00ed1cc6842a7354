// The memo field: its byte limit, characters code page 950 cannot hold, its line list and its events.
#include <app/entry/memo.h>

#include <common/printers.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

namespace {
// Delivers the text in one input method event, so several characters reach the widget together and
// the limit or refusal must work within a single insertion.
void commit(QWidget *w, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(Memo, ByteLimitCountsLineBreaksAsTwo)
{
    TMemo m;
    m.SetMaxLength(6);
    m.setFocus();
    QTest::keyClicks(&m, "ab");
    QTest::keyClick(&m, Qt::Key_Return);   // 4 bytes
    // The first character brings 4 bytes to 6; the second would make 8 and is dropped, as is the x
    // typed next.
    commit(&m, QStringLiteral("中文"));     // only 中 fits
    QTest::keyClicks(&m, "x");
    EXPECT_EQ(m.toPlainText(), QStringLiteral("ab\n中"));
    EXPECT_EQ(m.TextLength(), 6);
    // Replacing a selection frees its bytes first.
    m.selectAll();
    // With the selection gone all 6 bytes are free, enough for three characters of two bytes each.
    commit(&m, QStringLiteral("一二三四"));
    EXPECT_EQ(m.toPlainText(), QStringLiteral("一二三"));
}

TEST(Memo, RefusesCharactersOutsideBig5)
{
    TMemo m;
    QString refused;
    int refusals = 0;
    m.OnRefuse = [&](QObject *, const QString &r) { refused = r; ++refusals; };
    // The emoji is two QChars but must be reported whole, and its neighbours in the same commit
    // are kept.
    commit(&m, QStringLiteral("甲😀乙"));
    EXPECT_EQ(m.toPlainText(), QStringLiteral("甲乙"));
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(refused, QStringLiteral("😀"));
    // The CR LF pair must become one line break, and this paste must not raise the refusal count.
    QApplication::clipboard()->setText(QStringLiteral("丙\r\n€丁"));   // the euro sign is in 950, ₩ is not
    m.moveCursor(QTextCursor::End);
    m.paste();
    QApplication::clipboard()->setText(QStringLiteral("₩"));
    m.paste();
    EXPECT_EQ(m.toPlainText(), QStringLiteral("甲乙丙\n€丁"));
    EXPECT_EQ(refusals, 2);
}

TEST(Memo, LinesIgnoreOneEmptyLastLine)
{
    TMemo m;
    EXPECT_TRUE(m.Lines().isEmpty());
    m.setPlainText("a\nb\n");
    EXPECT_EQ(m.Lines(), (QStringList{"a", "b"}));
    // Only one trailing empty line is dropped, so the second break still leaves an empty entry.
    m.setPlainText("a\n\n");
    EXPECT_EQ(m.Lines(), (QStringList{"a", ""}));
    m.SetLines({"x", "", "y"});
    EXPECT_EQ(m.toPlainText(), "x\n\ny");
    // Lists must survive the round trip; a list of one empty string must not come back as an empty
    // list.
    for (const QStringList &lines : {QStringList{"A", "B", ""}, QStringList{""}, QStringList{"", ""}, QStringList{}}) {
        m.SetLines(lines);
        EXPECT_EQ(m.Lines(), lines);
    }
}

TEST(Memo, ProgramChangesFireNoChangeEvent)
{
    TMemo m;
    int changes = 0;
    m.OnChange = [&](QObject *) { ++changes; };
    m.SetLines({"a"});
    m.Clear();
    // Caret line and position count from zero: 1, 1 is just behind the b, so the typed c gives bc.
    m.SetState({{"a", "b"}, 1, 1});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m.textCursor().blockNumber(), 1);
    EXPECT_EQ(m.textCursor().positionInBlock(), 1);
    QTest::keyClicks(&m, "c");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m.toPlainText(), "a\nbc");
}
