// The test-item list on its sub-page: the grid's rows and count cell, the edits and the four buttons.
#include "entrywindow.h"

#include <app/entry/fmbase1.h>
#include <controls/edits.h>
#include <controls/pagecontrol.h>
#include <navigator/speedbutton.h>

#include <common/printers.h>
#include <common/testdialogs.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <memory>

namespace {

// Opens the window through EntryWindowTest and brings up the sub-page with the list. The helpers
// work through the edits, the buttons and the mouse, and rows() turns the grid into a list of
// strings that a test can compare in one go.
class TestItemList : public EntryWindowTest
{
protected:
    void SetUp() override
    {
        // The base has to open the window first. The grid lies on TabSheet3 inside TabSheet2, so
        // both page controls are switched, or the mouse clicks would aim at a hidden grid.
        EntryWindowTest::SetUp();
        w->HPageControl1->setCurrentWidget(w->TabSheet2);
        w->HPageControl2->setCurrentWidget(w->TabSheet3);
        g = w->AdvStringGrid1;
    }

    void add(const QString &code, const QString &name)
    {
        w->HEdit19->SetText(code);
        w->HEdit20->SetText(name);
        QTest::mouseClick(w->SpeedButton5, Qt::LeftButton);
    }
    void clickRow(int row)
    {
        // Grid rows are counted with the fixed row as 0, model rows from the first item, so row 2
        // is model row 1. The click goes to the viewport, where item views take their mouse
        // events.
        const QRect r = g->visualRect(g->model()->index(row - 1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Rows 1 to n as "code|name", then whether the entry row is empty and the count cell.
    QStringList rows() const
    {
        QStringList out;
        // RowCount includes the fixed row and the empty entry row at the end: three items give 5
        // rows and four "code|name" strings, the last being "|". An empty list gives "|" and "#0".
        for (int r = 1; r < g->RowCount(); ++r)
            out << g->Cells(1, r) + "|" + g->Cells(2, r);
        out << "#" + g->Cells(0, 0);
        return out;
    }

    TTestItemGrid *g = nullptr;
};

} // namespace

TEST_F(TestItemList, GridSettings)
{
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(g->isSortingEnabled());
    EXPECT_FALSE(g->wordWrap());
    EXPECT_FALSE(g->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(g->horizontalHeader()->height(), 26);
    // The fixed row keeps its three columns at their widths, whatever their captions measure.
    ASSERT_EQ(g->columnCount(), 3);
    // A caption far longer than the others: it would widen the column or raise the header if sizes
    // followed the text.
    g->SetCells(2, 0, QStringLiteral("試驗項目名稱試驗項目名稱試驗項目名稱試驗項目名稱試驗項目名稱試驗項目名稱試驗項目名稱"));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(g->horizontalHeader()->sectionSize(c), TTestItemGrid::kColumnWidths[c]) << c;
    EXPECT_EQ(g->horizontalHeader()->height(), 26);
}

TEST_F(TestItemList, AddThreeItems)
{
    // The blanks around code and name are trimmed on the way into the grid, as the first row
    // shows.
    add(" A1 ", QStringLiteral(" 耐壓試驗 "));
    EXPECT_TRUE(w->HEdit19->hasFocus());
    add("", QStringLiteral("絕緣"));   // an empty code is an item too
    add("C3", "   ");                  // blanks pass the test and give an empty name
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("A1|耐壓試驗"), QStringLiteral("|絕緣"), "C3|", "|", "#3"}));
    // Rows 1 to 3 are taken, so the entry row is now row 4 and is the current one, ready for the
    // next item.
    EXPECT_EQ(g->Row(), 4);
    EXPECT_TRUE(w->HEdit19->Text().isEmpty());
    EXPECT_TRUE(w->HEdit20->Text().isEmpty());
    EXPECT_TRUE(dialogs.Messages.isEmpty());
}

TEST_F(TestItemList, AddOrModifyWithoutANameIsRefused)
{
    // Adding and modifying share this check. The code X alone changes neither the grid nor the
    // count.
    for (QWidget *button : {static_cast<QWidget *>(w->SpeedButton5), static_cast<QWidget *>(w->SpeedButton6)}) {
        dialogs.Messages.clear();
        w->HEdit19->SetText("X");
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_EQ(dialogs.Messages[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("檢驗項目名稱為必須輸入!"));
        EXPECT_TRUE(w->HEdit20->hasFocus());
        EXPECT_EQ(rows(), (QStringList{"|", "#0"}));
    }
}

TEST_F(TestItemList, ClickThenModifyReplacesTheRow)
{
    add("A", "one");
    add("B", "two");
    add("C", "three");
    // A click copies the row into the edits and makes it the one that SpeedButton6 writes to, so
    // row 2 changes and the count stays 3.
    clickRow(2);
    EXPECT_EQ(w->HEdit19->Text(), "B");
    EXPECT_EQ(w->HEdit20->Text(), "two");
    w->HEdit20->SetText("TWO");
    QTest::mouseClick(w->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{"A|one", "B|TWO", "C|three", "|", "#3"}));
    EXPECT_TRUE(w->HEdit20->Text().isEmpty());
}

TEST_F(TestItemList, ModifyOnTheEntryRowIsNotCounted)
{
    add("A", "one");
    w->HEdit20->SetText("ghost");
    QTest::mouseClick(w->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{"A|one", "|ghost", "#1"}));
    // The record takes its items by the count cell and not by the rows that hold text, so the
    // ghost row is left out.
    EXPECT_EQ(w->ApplyFromWindow().TestItems.size(), 1);
    add("B", "two");   // written over the uncounted row
    EXPECT_EQ(rows(), (QStringList{"A|one", "B|two", "|", "#2"}));
}

TEST_F(TestItemList, Delete)
{
    QTest::mouseClick(w->SpeedButton8, Qt::LeftButton);   // no items: only the entry row is emptied
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    EXPECT_EQ(rows(), (QStringList{"|", "#0"}));
    add("A", "one");
    add("B", "two");
    add("C", "three");
    QTest::mouseClick(w->SpeedButton8, Qt::LeftButton);   // the entry row is current
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("請選擇欲刪除之資料列!"));
    EXPECT_EQ(rows(), (QStringList{"A|one", "B|two", "C|three", "|", "#3"}));
    clickRow(1);
    QTest::mouseClick(w->SpeedButton8, Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{"B|two", "C|three", "|", "#2"}));
    EXPECT_TRUE(w->HEdit19->Text().isEmpty());
    // SpeedButton9 empties the list in one click: two items go and the count returns to 0.
    QTest::mouseClick(w->SpeedButton9, Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{"|", "#0"}));
}

// Ten one-byte letters are typed and the first seven stay.
TEST_F(TestItemList, EditLimitsAreBytes)
{
    w->HEdit19->setFocus();
    QTest::keyClicks(w->HEdit19, "ABCDEFGHIJ");
    EXPECT_EQ(w->HEdit19->Text(), "ABCDEFG");
}
