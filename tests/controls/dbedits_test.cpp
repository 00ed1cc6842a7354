// The data-bound entry edit, the ROC date edit and the data-bound control grid: the entry keys on a bound
// field, the core's answers (query look, condition, required field, null for empty, a value carried on), the
// date check, and Enter and the arrows inside the grid's panels.
#include "entryform.h"

#include <common/clientcore.h>
#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/ctrlgrid.h>
#include <controls/dateedit.h>
#include <controls/dbedits.h>
#include <frame/exceptions.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

// Here the edits reach their data through a client core instead of a data source of their own. The
// field sizes are counted in Big5 bytes: NAME holds three Chinese characters, CODE five digits or
// letters, and DAY the seven digits of an ROC date without separators.
class DBEdits : public testing::Test
{
protected:
    void SetUp() override
    {
        TProviderField id{QStringLiteral("ID"), ftInteger};
        id.InKey = true;
        provider.SetFields({id, {QStringLiteral("NAME"), ftString, 6}, {QStringLiteral("CODE"), ftString, 5},
                            {QStringLiteral("DAY"), ftString, 7}});
        provider.AppendRow({qint64(1), QStringLiteral("王小明"), QStringLiteral("A1"), QStringLiteral("1130101")});
        provider.AppendRow({qint64(2), QStringLiteral("Lee"), QStringLiteral("B2"), QStringLiteral("1120505")});
        provider.AppendRow({qint64(3), QStringLiteral("Chen"), QStringLiteral("C3"), QVariant()});
        core.SetProvider(&provider);
        // A new record gets its key here. lastId starts at 3, the highest ID among the rows, so
        // the first new record gets 4 and cannot collide with one of them.
        core.Query()->OnNewRecord = [this](TDataSet *ds) { ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(++lastId); };
        core.SQL().Add(QStringLiteral("SELECT * FROM T"));
        core.Open();
        SetFrameworkPalette(&styles);
    }
    TField *F(const char *name) { return core.DataSet()->FieldByName(QString::fromLatin1(name)); }
    // The field name is set first and the core second; the core then supplies the data source. The
    // style set is attached as well, because the query look is painted through the style link.
    template <class T> T *Bound(const char *field, int width = 160)
    {
        auto *e = form.Add<T>(width);
        e->SetDataField(QString::fromLatin1(field));
        e->SetCore(&core);
        e->StyleLink()->SetStyleSet(&styles);
        return e;
    }
    // The background an edit is painted with, used to compare its looks before, during and after
    // query entry.
    static QColor Base(const QWidget *w) { return w->palette().color(QPalette::Base); }

    // Destruction runs in reverse order, so the form with its edits goes first, while the styles,
    // the core and the provider they refer to still exist.
    TTestDialogs dialogs;
    TMemoryProvider provider;
    TClientCore core{QStringLiteral("core")};
    TStyleSet styles;
    TEntryForm form;
    qint64 lastId = 3;
};

// ---- the date check

struct DateRow {
    // This also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *Why;
    const char *Text;
    TDateMaskMode Mode;
    // It is passed in rather than taken from the clock, so a row without a year of its own, such
    // as "0229", gives the same answer whenever the tests run.
    int RocYear;   // today's year in the ROC reckoning
    bool Valid;
};
// GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const DateRow &r, std::ostream *os) { *os << r.Why; }

class DateTable : public testing::TestWithParam<DateRow>
{
};

TEST_P(DateTable, IsValidDate)
{
    const DateRow &r = GetParam();
    EXPECT_EQ(IsValidDateText(QString::fromUtf8(r.Text), r.Mode, r.RocYear), r.Valid) << r.Why;
}

// An ROC year plus 1911 is the western year: 113 gives 2024 and 089 gives 2000, both leap years,
// while 095 gives 2006, which is not. A text with only year and month is checked as its first day,
// so "09512" becomes December 1. One with only month and day takes today's year, padded to three
// digits, so 99 becomes "099" and the other digits keep their places. A blank is skipped before a
// part but not after its digits.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateTable,
    testing::Values(
        DateRow{"empty_stays_empty", "", dmmYMD, 115, true},
        DateRow{"new_year_2006", "0950101", dmmYMD, 115, true},
        DateRow{"february_30_never", "0950230", dmmYMD, 115, false},
        DateRow{"leap_2024", "1130229", dmmYMD, 115, true},
        DateRow{"common_2006", "0950229", dmmYMD, 115, false},
        DateRow{"century_2000_leap", "0890229", dmmYMD, 115, true},
        DateRow{"year_000_is_1911", "0000101", dmmYMD, 115, true},
        DateRow{"month_zero", "0950001", dmmYMD, 115, false},
        DateRow{"day_zero", "0950100", dmmYMD, 115, false},
        DateRow{"april_31", "0950431", dmmYMD, 115, false},
        DateRow{"december_31", "0951231", dmmChineYMD, 115, true},
        DateRow{"ym_month_13", "09513", dmmYM, 115, false},
        DateRow{"ym_month_12_as_day_01", "09512", dmmYM, 115, true},
        DateRow{"chine_ym_as_ym", "09502", dmmChineYM, 115, true},
        DateRow{"md_leap_year_today", "0229", dmmMD, 113, true},
        DateRow{"md_common_year_today", "0229", dmmMD, 115, false},
        DateRow{"md_year_written_with_three_digits", "0229", dmmChineMD, 89, true},
        DateRow{"md_two_digit_year_padded_not_shifted", "0228", dmmMD, 99, true},
        DateRow{"blanks_before_a_part_are_skipped", " 950101", dmmYMD, 115, true},
        DateRow{"blank_after_the_year_digits", "95 0101", dmmYMD, 115, false},
        DateRow{"too_short_for_a_day", "09501", dmmYMD, 115, false},
        DateRow{"letters", "09a0101", dmmYMD, 115, false}),
    [](const auto &info) { return std::string(info.param.Why); });

TEST(DateEdit, EachModeHasItsMaskAndAnotherTextNeverReplacesIt)
{
    THDBDateEdit e;
    EXPECT_EQ(e.EditMask(), "!999/99/99;0;_");
    EXPECT_TRUE(e.DateCheck());
    EXPECT_FALSE(e.ErrorSkip());
    EXPECT_TRUE(e.TabOnEnter());
    // The mask follows from the mode alone: changing the mode replaces it, and a mask set by hand
    // afterwards is ignored, so display and date check cannot drift apart.
    e.SetMaskMode(dmmChineYM);
    EXPECT_EQ(e.EditMask(), "!999年99月;0;_");
    e.SetEditMask(QStringLiteral("999"));
    EXPECT_EQ(e.EditMask(), "!999年99月;0;_");
    // Five of the six masks begin with an exclamation mark and dmmChineMD does not. The table pins
    // that difference as well as the separators.
    const std::pair<TDateMaskMode, const char *> masks[] = {
        {dmmYMD, "!999/99/99;0;_"}, {dmmYM, "!999/99;0;_"},         {dmmMD, "!99/99;0;_"},
        {dmmChineYMD, "!999年99月99日;0;_"}, {dmmChineYM, "!999年99月;0;_"}, {dmmChineMD, "99月99日;0;_"}};
    for (const auto &[mode, mask] : masks)
        EXPECT_EQ(DateEditMask(mode), QString::fromUtf8(mask));
}

TEST_F(DBEdits, DateTypedWithKeysShowsItsMaskAndReportsTheDigitsAndABadDateKeepsTheFocus)
{
    auto *day = Bound<THCoreDBDateEdit>("DAY");
    auto *other = form.Add<QLineEdit>();
    // Loaded() hands the edit's mask on to the field, so it has to run after the field and the
    // core are set.
    day->Loaded();
    EXPECT_EQ(F("DAY")->EditMask(), "!999/99/99;0;_");   // the field took the edit's mask
    form.Show();
    EXPECT_EQ(day->displayText(), "113/01/01");
    day->setFocus();
    day->selectAll();
    // Only digits are typed; the slashes belong to the mask and are stepped over. The year is 113
    // + 1911 = 2024, a leap year, so February 29 passes and Tab writes the bare digits.
    QTest::keyClicks(day, "1130229");
    EXPECT_EQ(day->displayText(), "113/02/29");
    EXPECT_EQ(day->Text(), "1130229");
    QTest::keyClick(day, Qt::Key_Tab);
    EXPECT_EQ(form.Focus(), other);
    EXPECT_EQ(F("DAY")->AsString(), "1130229");
    EXPECT_TRUE(dialogs.Messages.isEmpty());

    // 2006 had no February 29: the message, and the focus stays with the date unwritten.
    day->setFocus();
    day->selectAll();
    QTest::keyClicks(day, "0950229");
    QTest::keyClick(day, Qt::Key_Tab);
    EXPECT_EQ(form.Focus(), day);
    EXPECT_EQ(dialogs.LastText(), "日期輸入錯誤！");
    // The field still has the earlier good date while the edit keeps the wrong digits on display
    // for correction.
    EXPECT_EQ(F("DAY")->AsString(), "1130229");
    EXPECT_EQ(day->Text(), "0950229");

    // Up and Down neither move nor change anything.
    QTest::keyClick(day, Qt::Key_Up);
    QTest::keyClick(day, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(form.Focus(), day);
    EXPECT_EQ(day->Text(), "0950229");

    // With ErrorSkip the message is a box and the user goes on.
    dialogs.Messages.clear();
    // The check still runs and still reports, but it no longer holds the user: the focus moves and
    // the wrong date is written. The messages were cleared just before, so the count of one
    // belongs to this key alone.
    day->SetErrorSkip(true);
    QTest::keyClick(day, Qt::Key_Return);
    EXPECT_EQ(form.Focus(), other);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_EQ(dialogs.Messages[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.Messages[0].Buttons, mbOK);
    EXPECT_EQ(F("DAY")->AsString(), "0950229");

    // Without the check any text passes.
    dialogs.Messages.clear();
    day->SetErrorSkip(false);
    day->SetDateCheck(false);
    day->setFocus();
    day->selectAll();
    // Month 13 and day 99 could never pass the check, so the silence shows that it was not made at
    // all.
    QTest::keyClicks(day, "1231399");
    QTest::keyClick(day, Qt::Key_Tab);
    EXPECT_EQ(form.Focus(), other);
    EXPECT_TRUE(dialogs.Messages.isEmpty());
}

TEST_F(DBEdits, DateEditWithAutoSkipMovesOnWhenItsLastPositionIsTyped)
{
    auto *day = Bound<THCoreDBDateEdit>("DAY");
    auto *other = form.Add<QLineEdit>();
    day->SetAutoSkip(true);
    day->SetMaskMode(dmmChineYMD);
    // This comes after the change of mode, so that the field takes the mask finally in use.
    day->Loaded();
    form.Show();
    day->setFocus();
    day->selectAll();
    // Six of the seven digits leave one position open, so the focus must stay. The seventh fills
    // the last one and moves on, although the mask still has a fixed character behind it. The move
    // is a normal leaving: the date is checked and written.
    QTest::keyClicks(day, "113022");
    EXPECT_EQ(form.Focus(), day);
    QTest::keyClicks(day, "9");
    EXPECT_EQ(form.Focus(), other);
    EXPECT_EQ(day->displayText(), "113年02月29日");
    EXPECT_EQ(F("DAY")->AsString(), "1130229");
}

// ---- the entry keys on a bound edit

TEST_F(DBEdits, EnterAndTheArrowsMoveAndAFullFieldSkipsOnAfterItsLastCharacterOrAKeyAtItsEnd)
{
    auto *name = Bound<THDBEdit>("NAME");
    auto *code = Bound<THDBEdit>("CODE");
    auto *other = form.Add<QLineEdit>();
    // Only CODE skips on when full. NAME keeps the default, so the moves from it come from the
    // keys alone.
    code->SetAutoSkip(true);
    form.Show();
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(form.Focus(), code);
    // Shift makes no difference to the arrows here: Shift+Up goes back just as Down without it
    // goes forward.
    QTest::keyClick(code, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(form.Focus(), name);
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(form.Focus(), code);

    // CODE holds five bytes: the fifth character moves on.
    code->selectAll();
    QTest::keyClicks(code, "1234");
    EXPECT_EQ(form.Focus(), code);
    QTest::keyClicks(code, "5");
    EXPECT_EQ(form.Focus(), other);
    EXPECT_EQ(F("CODE")->AsString(), "12345");
    // A key typed at the end of the full field moves on too, and changes nothing.
    code->setFocus();
    // The cursor is put behind the last character with nothing selected. With a selection the next
    // key would have replaced text in the full field instead of finding no room.
    code->end(false);
    QTest::keyClicks(code, "6");
    EXPECT_EQ(form.Focus(), other);
    EXPECT_EQ(code->text(), "12345");

    // With TabOnEnter off Enter stays.
    name->SetTabOnEnter(false);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(form.Focus(), name);
}

TEST_F(DBEdits, TypedTextKeepsToTheFieldsBig5BytesAndToWhatCodePage950Holds)
{
    auto *name = Bound<THDBEdit>("NAME");
    auto *other = form.Add<QLineEdit>();
    form.Show();
    core.Next();   // "Lee"
    name->setFocus();
    name->selectAll();
    // Three characters of two bytes fill the six, and the "x" would be the seventh byte. What fits
    // is kept and the rest is cut off; the text is not refused as a whole.
    TEntryForm::Commit(name, QStringLiteral("陳大文x"));   // 7 bytes into 6
    EXPECT_EQ(name->text(), "陳大文");
    name->selectAll();
    // The filter for the code page works per character, so the letter after the Hangul syllable
    // gets in. The keys that follow add to it and give "abc".
    TEntryForm::Commit(name, QStringLiteral("김a"));   // Hangul is not in Big5
    EXPECT_EQ(name->text(), "a");
    QTest::keyClicks(name, "bc");
    other->setFocus();
    EXPECT_EQ(F("NAME")->AsString(), "abc");
}

TEST_F(DBEdits, TheMenusPasteStartsTheEditAndKeepsToTheBytesAndTheCodePage)
{
    auto *name = Bound<THDBEdit>("NAME");
    auto *other = form.Add<QLineEdit>();
    form.Show();
    name->setFocus();
    name->selectAll();
    // The clipboard text meets each limit in turn: the Hangul syllable is dropped, then three
    // characters of two bytes fill the field's six, and neither the rest of the line nor the
    // second line finds room.
    QGuiApplication::clipboard()->setText(QStringLiteral("김林一二三四\nsecond line"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), name->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(name, &menuEvent);
    auto *menu = name->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = menu->actions();
    // The standard menu of a Qt line edit runs undo, redo, separator, cut, copy, paste, so index 5
    // is the paste action. The size is asserted first because the index would otherwise reach past
    // the end.
    ASSERT_GE(actions.size(), 6);
    actions[5]->trigger();   // Paste
    menu->close();
    // Pasting through the menu sends no key to the edit, so it has to start the dataset's edit by
    // itself; without that the pasted text could not be written on leaving.
    EXPECT_EQ(core.DataSet()->State(), dsEdit);
    EXPECT_EQ(name->text(), "林一二");
    other->setFocus();
    EXPECT_EQ(F("NAME")->AsString(), "林一二");
}

TEST_F(DBEdits, FillingOnTheLeftOnlyWhileTheRecordIsEdited)
{
    auto *code = Bound<THDBEdit>("CODE");
    auto *other = form.Add<QLineEdit>();
    // On leaving, a short entry is filled on the left with this character up to the field's five
    // bytes: "12" gets three zeros and becomes "00012". "A1" would become "000A1" in the same way,
    // which is why merely passing through must not fill it.
    code->SetAddChar('0');
    form.Show();
    // Browsing through the field starts no edit.
    code->setFocus();
    other->setFocus();
    EXPECT_EQ(core.DataSet()->State(), dsBrowse);
    EXPECT_EQ(code->text(), "A1");
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, "12");
    other->setFocus();
    EXPECT_EQ(code->text(), "00012");
    EXPECT_EQ(F("CODE")->AsString(), "00012");
}

TEST_F(DBEdits, OnValidRefusingKeepsTheFocus)
{
    auto *name = Bound<THDBEdit>("NAME");
    auto *other = form.Add<QLineEdit>();
    int asked = 0;
    name->OnValid = [&](QObject *, bool &canLeave) {
        ++asked;
        canLeave = false;
    };
    form.Show();
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(form.Focus(), name);
    other->setFocus();
    EXPECT_EQ(form.Focus(), name);
    // Enter and the change of focus made by the program each asked exactly once. Putting the focus
    // back after a refusal must not count as another attempt to leave.
    EXPECT_EQ(asked, 2);
}

// ---- the core's answers

TEST_F(DBEdits, ARequiredFieldLeftEmptyStopsThePostWithItsNameAndTakesTheFocus)
{
    auto *name = Bound<THDBEdit>("NAME");
    auto *code = Bound<THDBEdit>("CODE");
    form.Show();
    F("NAME")->SetDisplayLabel(QStringLiteral("姓名"));
    // The control type is what makes the field required; the display label set above is what the
    // message names it by.
    name->StyleLink()->SetControlType(ctMustKeyin);
    // The focus starts on the other edit, so that finding it on NAME afterwards proves that the
    // failed post moved it.
    code->setFocus();
    core.InsertRecord();
    F("CODE")->SetAsString(QStringLiteral("Z9"));
    try {
        core.PostRecord();
        // Without this line a post that wrongly succeeded would pass the test unnoticed, since the
        // expectation on the message sits in the handler.
        FAIL() << "posted";
    } catch (const Exception &e) {
        EXPECT_EQ(ExceptionMessage(e), "姓名不可為空白！！");
    }
    EXPECT_EQ(form.Focus(), name);
    // The record is still being inserted, so what was entered so far is not lost and the post can
    // be tried again.
    EXPECT_EQ(core.DataSet()->State(), dsInsert);

    // An edit that is not required stores its empty entry as null.
    F("NAME")->SetAsString(QStringLiteral("甲"));
    F("CODE")->SetAsString(QString());
    core.PostRecord();
    EXPECT_TRUE(F("CODE")->IsNull());
    EXPECT_EQ(F("NAME")->AsString(), "甲");
}

TEST_F(DBEdits, AValueKeptOnSaveStartsTheNextNewRecord)
{
    auto *name = Bound<THDBEdit>("NAME");
    auto *code = Bound<THDBEdit>("CODE");
    name->StyleLink()->SetRemain(true);
    EXPECT_FALSE(code->StyleLink()->Remain());
    // Before any save the kept value is empty, and a new record takes it as it is.
    core.InsertRecord();
    // The test reports the record actions itself. This one makes each edit with Remain on put its
    // kept value into the new record; raRecordSaved below makes it take the saved value as the
    // next one to keep.
    core.NotifyRecordAction(raRecordInserted);
    EXPECT_TRUE(F("NAME")->IsNull());
    F("NAME")->SetAsString(QStringLiteral("乙"));
    F("CODE")->SetAsString(QStringLiteral("K1"));
    core.PostRecord();
    core.NotifyRecordAction(raRecordSaved);
    EXPECT_EQ(name->StyleLink()->RemainValue.toString(), "乙");
    core.InsertRecord();
    core.NotifyRecordAction(raRecordInserted);
    EXPECT_EQ(F("NAME")->AsString(), "乙");
    // CODE had a value in the saved record too, but its link does not keep it, so the new record
    // starts with a null there.
    EXPECT_TRUE(F("CODE")->IsNull());
    // Assigning another link copies type and set, not the kept value.
    TStyleIO plain(nullptr);
    plain.SetControlType(ctMustKeyin);
    name->SetStyleLink(&plain);
    EXPECT_TRUE(name->StyleLink()->Remain());
    EXPECT_EQ(name->StyleLink()->ControlType(), ctMustKeyin);
}

TEST_F(DBEdits, QueryEntryPaintsTheTakingPartEditsYellowAndTheirConditionsReachTheStatement)
{
    auto *name = Bound<THDBEdit>("NAME");
    auto *code = Bound<THDBEdit>("CODE");
    auto *day = Bound<THCoreDBDateEdit>("DAY");
    // Takes CODE out of the query altogether: it is not painted, and the value it is given below
    // must leave no trace in the statement.
    code->SQLScript().SetOperation(soIgnore);
    // Replaces the default comparison. NAME shows that default, which finds values beginning with
    // the entry (LIKE '王%'), while DAY now asks for an exact match.
    day->SQLScript().SetCommand(scEqual);
    const QColor none = Base(name);
    // The conditions are typed into the fields of a fresh record, which is cancelled at the end so
    // that they never become data.
    core.DataSet()->Insert();
    core.EnterQueryMode();
    EXPECT_EQ(Base(name), ToQColor(clYellow));
    EXPECT_EQ(Base(day), ToQColor(clYellow));
    EXPECT_EQ(Base(code), none);
    EXPECT_EQ(name->StyleLink()->ControlType(), ctNone);   // the look only
    F("NAME")->SetAsString(QStringLiteral("王"));
    F("CODE")->SetAsString(QStringLiteral("A1"));
    F("DAY")->SetAsString(QStringLiteral("1130101"));
    QStringList sql;
    core.BuildQuerySQL(sql);
    const QString text = sql.join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("AND NAME LIKE '王%'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AND DAY = '1130101'"))) << text.toStdString();
    // This can search the whole statement because the base text selects with an asterisk and names
    // no column.
    EXPECT_FALSE(text.contains(QStringLiteral("CODE"))) << text.toStdString();
    core.DataSet()->Cancel();
    core.ExitQueryMode();
    EXPECT_EQ(Base(name), none);
    EXPECT_EQ(Base(day), none);
}

// The two kinds of edit decide differently. The entry edit takes the yellow look only if its field
// exists in the dataset, while the date edit takes it regardless. Both were properly bound first,
// so only the unknown field name makes the difference.
TEST_F(DBEdits, DateEditIsPaintedForQueryEntryWhateverItsFieldAndTheEditOnlyOnADataField)
{
    auto *name = Bound<THDBEdit>("NAME");
    auto *day = Bound<THCoreDBDateEdit>("DAY");
    name->SetDataField(QStringLiteral("NOSUCH"));
    day->SetDataField(QStringLiteral("NOSUCH"));
    const QColor none = Base(name);
    core.EnterQueryMode();
    EXPECT_EQ(Base(name), none);
    EXPECT_EQ(Base(day), ToQColor(clYellow));
    core.ExitQueryMode();
}

TEST_F(DBEdits, CoreNoneOrGoneLeavesTheEditWithoutDataSource)
{
    auto *name = Bound<THDBEdit>("NAME");
    EXPECT_EQ(name->DataSource(), core.DataSource());
    EXPECT_EQ(name->Core(), &core);
    name->SetCore(nullptr);
    EXPECT_EQ(name->DataSource(), nullptr);
    {
        // This core lives only to the end of the block. When it goes, the edit must forget both
        // the core and the data source it got from it, or it would be left with pointers to
        // destroyed objects.
        TClientCore other(QStringLiteral("other"));
        name->SetCore(&other);
        EXPECT_EQ(name->DataSource(), other.DataSource());
    }
    EXPECT_EQ(name->Core(), nullptr);
    EXPECT_EQ(name->DataSource(), nullptr);
    // The core's data source changes: the edit follows.
    name->SetCore(&core);
    TDataSource source;
    source.SetDataSet(core.DataSet());
    // The edit is not touched here; it has to follow the core's new source without another
    // SetCore().
    core.SetDataSource(&source);
    EXPECT_EQ(name->DataSource(), &source);
    // The local source is destroyed when the test body ends, before the core and the form, so the
    // core lets go of it first.
    core.SetDataSource(nullptr);
}

// ---- the control grid

class CtrlGrid : public DBEdits
{
protected:
    void SetUp() override
    {
        // The base part has to run first: it opens the core and fills the style set.
        DBEdits::SetUp();
        // This edit is added ahead of the grid, which makes it the control reached when the focus
        // goes back out of the first panel.
        before = form.Add<QLineEdit>();
        // The height covers three panels of 40 pixels with 4 to spare, so all three records have a
        // panel in view.
        grid = form.Add<THDBCtrlGrid>(300, 3 * 40 + 4);
        grid->SetPanelHeight(40);
        grid->SetRowCount(3);
        // There is only one real set of edits, on the panel of the current record, and that panel
        // moves as the record changes. Creating NAME before CODE makes it the first in tab order.
        name = new THDBEdit(grid->Panel());
        name->setGeometry(4, 4, 120, 30);
        name->SetDataField(QStringLiteral("NAME"));
        code = new THDBEdit(grid->Panel());
        code->setGeometry(130, 4, 80, 30);
        code->SetDataField(QStringLiteral("CODE"));
        grid->SetCore(&core);
        name->SetCore(&core);
        code->SetCore(&core);
        form.Show();
    }
    int RecNo() const { return core.DataSet()->RecNo(); }

    // Plain pointers without ownership; the two edits belong to the grid's panel through their Qt
    // parent.
    QLineEdit *before = nullptr;
    THDBCtrlGrid *grid = nullptr;
    THDBEdit *name = nullptr, *code = nullptr;
};

TEST_F(CtrlGrid, EnterAndDownActAsTabThroughThePanelAndOnToTheNextRecordAndUpAsShiftTab)
{
    EXPECT_EQ(grid->PanelIndex(), 0);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(form.Focus(), code);
    QTest::keyClick(code, Qt::Key_Down);   // past the panel's last field: the next record
    EXPECT_EQ(RecNo(), 2);
    EXPECT_EQ(form.Focus(), name);
    EXPECT_EQ(name->text(), "Lee");
    EXPECT_EQ(grid->PanelIndex(), 1);
    // The same panel now stands one panel height lower: index 1 times 40 pixels, measured from
    // inside the grid's frame.
    EXPECT_EQ(grid->Panel()->y() - grid->contentsRect().top(), 40);
    QTest::keyClick(name, Qt::Key_Up);     // back before the first field: the prior record's last
    EXPECT_EQ(RecNo(), 1);
    EXPECT_EQ(form.Focus(), code);
    QTest::keyClick(code, Qt::Key_Up);
    EXPECT_EQ(form.Focus(), name);
    // Up acts as Shift+Tab, so a pretended shift state may have been set on the way. If one is
    // still in force it must hold no modifier, or the keys after it would be taken as shifted.
    EXPECT_FALSE(ShiftKeysOverridden() && GetShiftKeys() != Qt::NoModifier);
    // A modifier held leaves the keys to the control: Shift+Down in a bound edit moves to the next control.
    QTest::keyClick(name, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(form.Focus(), code);
    EXPECT_EQ(RecNo(), 1);
}

TEST_F(CtrlGrid, WithTag4UpAndDownMoveTheRecordAndThenReachTheControl)
{
    // With this tag one key does two things: the grid moves the record first, then the edit
    // handles the key as usual. Down on NAME therefore ends on CODE of record 2, not on NAME.
    grid->SetTag(4);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(RecNo(), 2);
    EXPECT_EQ(form.Focus(), code);   // the edit's own Down
    QTest::keyClick(code, Qt::Key_Up);
    EXPECT_EQ(RecNo(), 1);
    EXPECT_EQ(form.Focus(), name);
    // There is no record before the first, so only the edit's own part of the key is left, and it
    // leads out of the grid.
    QTest::keyClick(name, Qt::Key_Up);
    EXPECT_EQ(form.Focus(), before);   // out of the grid, as the edit's Up goes
}

TEST_F(CtrlGrid, OtherRecordsPanelsShowTheirValuesAndAClickMakesOneCurrent)
{
    const QImage shot = grid->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // RecordValue reads another record by its number without moving the current one. There are
    // three records, so number 4 gives an invalid value rather than an error.
    EXPECT_EQ(core.DataSet()->RecordValue(2, F("NAME")).toString(), "Lee");
    EXPECT_EQ(core.DataSet()->RecordValue(3, F("CODE")).toString(), "C3");
    EXPECT_FALSE(core.DataSet()->RecordValue(4, F("CODE")).isValid());
    // The height is the middle of the third panel, two panels of 40 plus 20. At 250 pixels across,
    // the point lies to the right of CODE, which ends at 130 + 80 = 210, so the click falls on the
    // panel's empty part.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(250, grid->contentsRect().top() + 2 * 40 + 20));
    EXPECT_EQ(RecNo(), 3);
    EXPECT_EQ(name->text(), "Chen");
    EXPECT_EQ(grid->PanelIndex(), 2);
}

} // namespace
