// A whole application typed into the window, saved, loaded into a fresh window and printed.
#include <app/entry/fmbase1.h>
#include <app/entry/memo.h>
#include <app/entry/testitemgrid.h>
#include <app/record/applyfile.h>
#include <app/report/applyprint.h>
#include <controls/codebox.h>
#include <controls/edits.h>
#include <controls/maskedits.h>
#include <controls/pagecontrol.h>
#include <controls/radiogroups.h>
#include <frame/big5.h>
#include <navigator/speedbutton.h>

#include "entrywindow.h"
#include "recordprint.h"

#include <common/printers.h>
#include <common/testdialogs.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The characters go to the widget that really has the focus after setFocus, because a control such
// as a code box can hand the focus to an edit inside it. The field has to be on a page being
// shown, or the text ends up in whatever was focused before. A failed assertion here leaves this
// helper, not the calling test.
void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    QWidget *target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    // Selecting the old text makes the first character replace it. With an empty text nothing is
    // typed and the old content stays, so that call merely moves the focus. Memos are not
    // selected: their new text is added to what they hold.
    if (auto *line = qobject_cast<QLineEdit *>(target))
        line->selectAll();
    // Three routes per character: a line break is the Return key, which starts a new line in a
    // memo, ASCII is a key click, and anything from 0x80 up is committed as an input method would
    // do it.
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(target, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            QTest::keyClicks(target, QString(c));
        } else {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QApplication::sendEvent(target, &e);
        }
    }
}

std::unique_ptr<TfmBase1> newWindow() { return OpenEntryWindow(); }

// Index 0 gives ynYes and index 1 ynNo, as the round-trip test checks on the record. The buttons
// are taken in child order, so they have to be created in the order of the answers.
void clickAnswer(THRadioGroup *group, int index)
{
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    ASSERT_GT(buttons.size(), index);
    // On the round mark: a wide button takes clicks only on its mark and caption.
    QTest::mouseClick(buttons[index], Qt::LeftButton, {}, QPoint(8, buttons[index]->height() / 2));
}

// Types every field of an application as a user would.
void typeApplication(TfmBase1 &w)
{
    // Each page is brought to the front before its fields are typed into, since a widget on a
    // hidden page cannot take the focus.
    w.HPageControl1->setCurrentWidget(w.TabSheet1);
    typeInto(w.HEdit1, "12345678");
    typeInto(w.HEdit2, QStringLiteral("甲乙股份有限公司"));
    // The English copies come before the English name and address because a number above zero
    // makes those two required.
    typeInto(w.HEdit10, "1");
    typeInto(w.HEdit3, "Jia Yi Co., Ltd.");
    typeInto(w.HEdit4, QStringLiteral("台北市中正區許昌街1號"));
    typeInto(w.HEdit5, "No. 1, Xuchang St., Taipei");
    typeInto(w.HEdit6, "02-2311-1234");
    typeInto(w.HEdit7, "02-2311-5678");
    typeInto(w.HEdit8, "a@b.tw");
    typeInto(w.HEdit22, QStringLiteral("王小明"));
    typeInto(w.HEdit23, "0912-345678");
    typeInto(w.HCodeBox1, "2");
    typeInto(w.HEdit9, "3");
    typeInto(w.HEdit12, QString());   // copied from HEdit2 when it was left
    typeInto(w.Memo1, QStringLiteral("第一行要求\n第二行"));
    typeInto(w.Memo2, "first\nsecond\nthird");
    w.HPageControl1->setCurrentWidget(w.TabSheet2);
    typeInto(w.HEdit24, "8504.40");
    typeInto(w.HEdit17, "2");
    typeInto(w.HEdit18, "4");
    typeInto(w.HCodeBox2, "1");
    typeInto(w.HEdit13, QStringLiteral("電源供應器"));
    typeInto(w.HEdit14, "Power supply");
    typeInto(w.HEdit15, "100-240V");
    typeInto(w.HEdit16, "PS-100");
    typeInto(w.HCodeBox4, "05");
    typeInto(w.HEdit25, "R12345");
    w.HPageControl2->setCurrentWidget(w.TabSheet3);
    // The second item has no code, and typing an empty text changes nothing. It works because
    // SpeedButton5 emptied both edits after taking the first item; otherwise A01 would be added
    // twice.
    for (const auto &[code, name] : {std::pair<QString, QString>{"A01", QStringLiteral("耐電壓試驗")},
                                     {"", QStringLiteral("溫升試驗")}}) {
        typeInto(w.HEdit19, code);
        typeInto(w.HEdit20, name);
        QTest::mouseClick(w.SpeedButton5, Qt::LeftButton);
    }
    w.HPageControl2->setCurrentWidget(w.TabSheet4);
    typeInto(w.Memo3, QStringLiteral("張三\n李四"));
    typeInto(w.Memo4, "Zhang San");
    typeInto(w.HEdit21, QStringLiteral("新竹工廠"));
    // Answer 1 is 否, which makes the sampling date and time required, so both are filled in below.
    clickAnswer(w.HRadioGroup1, 1);
    clickAnswer(w.HRadioGroup2, 0);
    typeInto(w.HMaskEdit1, "1120304");
    typeInto(w.HCodeBox3, "P");
    // Moves the focus out of HCodeBox3, so that the last field typed into has been left like the
    // others before a test reads the window or presses a button.
    w.HEdit21->setFocus();
}

} // namespace

// The record read from the first window is the reference: it goes through the save button into a
// file, through the open button into a second window, and is read out again for comparison.
TEST(EntryRoundTrip, TypedSavedLoadedAndCompared)
{
    TTestDialogs dialogs;
    QTemporaryDir dir;
    auto w = newWindow();
    typeApplication(*w);
    const TApplyRecord typed = w->ApplyFromWindow();
    EXPECT_EQ(typed.PAY_COMPANY_ID, "12345678");
    EXPECT_EQ(typed.PAY_COMPANY, QStringLiteral("甲乙股份有限公司"));
    EXPECT_EQ(typed.OTHER_ENG, (QStringList{"first", "second", "third"}));
    EXPECT_EQ(typed.SAMP_SIGN, ynNo);
    EXPECT_EQ(typed.SAMP_REFUND, ynYes);
    EXPECT_EQ(typed.SAMP_DATE.trimmed(), "1120304");
    EXPECT_EQ(typed.TestItems.size(), 2);
    EXPECT_EQ(typed.MCN_TYPE, "05");

    // The name is given without an extension and the file is read below as whole.KDX, so the save
    // has to add it.
    dialogs.SaveAnswer = dir.filePath("whole");
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    ASSERT_EQ(dialogs.LastText(), QStringLiteral("儲存完畢!")) << dialogs.Texts().join("/").toStdString();
    // The file holds the answers in their two opposite mappings.
    QFile f(dir.filePath("whole.KDX"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = Big5::decode(f.readAll());
    // The record holds ynNo for SAMP_SIGN and ynYes for SAMP_REFUND, yet both lines say Y: the
    // signature is written as Y for No, the refund as Y for Yes. Swapping either mapping would
    // still survive a plain round trip, so the file text is checked itself.
    EXPECT_TRUE(text.contains("SAMP_SIGN=Y\r\n"));
    EXPECT_TRUE(text.contains("SAMP_REFUND=Y\r\n"));

    auto fresh = newWindow();
    // Drops the message of the finished save, so that the empty list checked after the load speaks
    // for the load alone.
    dialogs.Messages.clear();
    dialogs.OpenAnswer = dir.filePath("whole.KDX");
    QTest::mouseClick(fresh->SpeedButton3, Qt::LeftButton);
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Texts().join("/").toStdString();
    TApplyRecord expected = typed;
    // Both dates are trimmed, so blanks around the digits of the masked edit do not count as a
    // difference.
    expected.SAMP_DATE = expected.SAMP_DATE.trimmed();
    TApplyRecord loaded = fresh->ApplyFromWindow();
    loaded.SAMP_DATE = loaded.SAMP_DATE.trimmed();
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(fresh->AdvStringGrid1->Cells(0, 0), "2");
    EXPECT_EQ(fresh->HCodeBox4->ComboBox()->currentText(), QStringLiteral("商品驗證登錄型式試驗"));
    EXPECT_EQ(fresh->HEdit3->StyleLink()->ControlType(), ctMustKeyin);   // COPY_ENG 1 came back
    EXPECT_EQ(fresh->HMaskEdit1->StyleLink()->ControlType(), ctMustKeyin);   // 否 came back
}

// Replaces the whole text of a memo with typed text.
void retypeMemo(TMemo *memo, const QString &text)
{
    memo->setFocus();
    // typeInto replaces the content of line edits but not of memos, so the old lines are removed
    // by keys first.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    typeInto(memo, text);
}

// Saves through the button and returns the file's decoded text, or an empty string if it cannot be
// opened. Give the name with its extension, since the same name is opened afterwards. The check is
// an EXPECT because ASSERT macros need a function returning void.
QString savedText(TTestDialogs &dialogs, TfmBase1 &w, const QString &file)
{
    dialogs.Messages.clear();
    dialogs.SaveAnswer = file;
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("儲存完畢!")) << dialogs.Texts().join("/").toStdString();
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? Big5::decode(f.readAll()) : QString();
}

TEST(EntryRoundTrip, QuotesEdgeBlanksAndFullWidthSpacesComeBackAsTyped)
{
    TTestDialogs dialogs;
    QTemporaryDir dir;
    auto w = newWindow();
    typeApplication(*w);
    w->HPageControl1->setCurrentWidget(w->TabSheet1);
    typeInto(w->HEdit2, QStringLiteral("'單引號'"));
    retypeMemo(w->Memo1, QStringLiteral("  縮排的要求\n\"引用\""));
    w->HPageControl1->setCurrentWidget(w->TabSheet2);
    typeInto(w->HEdit16, "\"A1\"");
    w->HPageControl2->setCurrentWidget(w->TabSheet3);
    typeInto(w->HEdit19, QStringLiteral("　A1"));
    typeInto(w->HEdit20, QStringLiteral("　全形空白　"));
    QTest::mouseClick(w->SpeedButton5, Qt::LeftButton);
    // Cells takes the column first. typeApplication added two items, so this one stands in row 3;
    // unlike ordinary blanks, the full-width ones are not trimmed from it.
    EXPECT_EQ(w->AdvStringGrid1->Cells(2, 3), QStringLiteral("　全形空白　"));
    const TApplyRecord typed = w->ApplyFromWindow();
    EXPECT_EQ(typed.MODEL, "\"A1\"");
    EXPECT_EQ(typed.OTHER_CHI, (QStringList{QStringLiteral("  縮排的要求"), QStringLiteral("\"引用\"")}));

    const QString text = savedText(dialogs, *w, dir.filePath("edges.KDX"));
    // Items are numbered from 0 in the file, so the third one has the suffix 2.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nR_ID2=　A1\r\nR_NAME2=　全形空白　\r\n"))) << text.toStdString();

    auto fresh = newWindow();
    dialogs.Messages.clear();
    dialogs.OpenAnswer = dir.filePath("edges.KDX");
    QTest::mouseClick(fresh->SpeedButton3, Qt::LeftButton);
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Texts().join("/").toStdString();
    TApplyRecord loaded = fresh->ApplyFromWindow();
    TApplyRecord expected = typed;
    expected.SAMP_DATE = expected.SAMP_DATE.trimmed();
    loaded.SAMP_DATE = loaded.SAMP_DATE.trimmed();
    EXPECT_EQ(loaded, expected);

    // Clicking the item puts it back into the edits as it stands.
    fresh->HPageControl1->setCurrentWidget(fresh->TabSheet2);
    fresh->HPageControl2->setCurrentWidget(fresh->TabSheet3);
    TTestItemGrid *g = fresh->AdvStringGrid1;
    // The model does not count the fixed row, so its row 2 is grid row 3, the item added last.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(2, 2)).center());
    EXPECT_EQ(fresh->HEdit19->Text(), QStringLiteral("　A1"));
    EXPECT_EQ(fresh->HEdit20->Text(), QStringLiteral("　全形空白　"));
}

// The time is required here, so a save that took the full-width space for a missing answer would
// stop with a message and fail inside savedText.
TEST(EntryRoundTrip, AFullWidthSpaceIsASamplingTime)
{
    TTestDialogs dialogs;
    QTemporaryDir dir;
    auto w = newWindow();
    typeApplication(*w);   // 否: the date and time are asked for
    typeInto(w->HCodeBox3, QStringLiteral("　"));
    const QString text = savedText(dialogs, *w, dir.filePath("time.KDX"));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nSAMP_TIME=　\r\n"))) << text.toStdString();
}

TEST(EntryRoundTrip, AMemosEmptyLastLineSurvivesLoadAndSave)
{
    TTestDialogs dialogs;
    QTemporaryDir dir;
    TApplyRecord a;
    // Fills what the save check asks for, since the loaded record is saved again through the
    // window. The ynYes below spares the sampling date and time.
    a.APPLNAME_CHI = a.ADDR_CHI = a.APPL_TEL = a.PAY_COMPANY_ID = a.PAY_COMPANY = a.CNAME = "x";
    a.COPY_DELIVER_WAY = "1";
    a.SAMP_SIGN = ynYes;
    a.SAMP_REFUND = ynNo;
    a.TestItems = {{"A", "one"}};
    a.OTHER_CHI = {"A", "B", ""};
    // One empty line is not the same as no lines, and Memo4 has to show that difference after the
    // load.
    a.SAM_NAME_ENG = {""};
    SaveApplyFile(dir.filePath("in.KDX"), a);

    auto w = newWindow();
    dialogs.OpenAnswer = dir.filePath("in.KDX");
    QTest::mouseClick(w->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(w->Memo1->Lines(), (QStringList{"A", "B", ""}));
    EXPECT_EQ(w->Memo4->Lines(), QStringList{""});
    const QString text = savedText(dialogs, *w, dir.filePath("out.KDX"));
    QFile in(dir.filePath("in.KDX"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Comparing the two files as whole texts also catches a line count that changed on the way
    // through the memos.
    EXPECT_EQ(text, Big5::decode(in.readAll()));
}

TEST(EntryPrint, PrintsTheWindowsApplicationToPdf)
{
    TTestDialogs dialogs;
    QTemporaryDir dir;
    auto w = newWindow();
    TApplyPrinter printer;
    w->SetApplyPrinter(&printer);
    typeApplication(*w);
    const QString pdf = dir.filePath("apply.pdf");
    int pages = 0;
    // Runs inside the click on SpeedButton4 in place of a preview on screen and prints the
    // document to the file. If no preview opened, pages would stay 0.
    dialogs.OnPreview = [&](TPrintDocument &doc) {
        QPdfWriter writer(pdf);
        PrintDocument(doc, writer);
        pages = doc.Prepare();
    };
    QTest::mouseClick(w->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(dialogs.Previews, 1);
    // Memo1 has 2 lines and Memo2 has 3, which makes five; Memo3 has 2 and Memo4 has 1, which
    // makes three. The main page and two attachments give 3 pages.
    EXPECT_EQ(pages, 3);   // five lines of requirements and three sampler lines: both attachments
    QProcess p;
    // The pdftotext program has to be on the path; if it cannot be started, the wait below returns
    // false and the test stops there.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("甲乙股份有限公司"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("電源供應器")));
    EXPECT_TRUE(text.contains("second"));
}

// Printing has no required fields: the empty window gives a preview too. The second click takes
// the count from 1 to 2 and shows the application as it is then.
TEST(EntryPrint, EachCommandOpensOnePreviewOfThePreparedPages)
{
    TTestDialogs dialogs;
    auto w = newWindow();
    TApplyPrinter printer;
    w->SetApplyPrinter(&printer);
    QTest::mouseClick(w->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(dialogs.Previews, 1);
    EXPECT_EQ(dialogs.PreviewPages, 1);   // an empty application: the main page alone
    typeApplication(*w);
    QTest::mouseClick(w->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(dialogs.Previews, 2);
    EXPECT_EQ(dialogs.PreviewPages, 3);
}
