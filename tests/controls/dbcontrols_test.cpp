// The data-bound controls: each shows one field of the current record, typing starts the edit, leaving writes
// the field, Escape drops what was typed, and a dataset that cannot change takes nothing.
#include "entryform.h"

#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/dbcontrols.h>
#include <frame/big5.h>
#include <data/clientdataset.h>
#include <data/memprovider.h>

#include <QRadioButton>

namespace {

// Where a check box or radio button takes a click: its indicator, not the empty space after its label.
QPoint Indicator(const QWidget *w) { return QPoint(6, w->height() / 2); }

// Three records give the tests a value for each case: FLAG holds "Y", "N" and an unlisted "?", and
// CODE is null in the second record. The dataset is open on the first record when a test body
// starts.
class DBControls : public testing::Test
{
protected:
    void SetUp() override
    {
        TProviderField id{QStringLiteral("ID"), ftInteger};
        id.InKey = true;
        provider.SetFields({id, {QStringLiteral("NAME"), ftString, 20}, {QStringLiteral("FLAG"), ftString, 1},
                            {QStringLiteral("CODE"), ftString, 6}});
        provider.AppendRow({qint64(1), QStringLiteral("王小明"), QStringLiteral("Y"), QStringLiteral("123456")});
        provider.AppendRow({qint64(2), QStringLiteral("Lee"), QStringLiteral("N"), QVariant()});
        provider.AppendRow({qint64(3), QStringLiteral("Chen"), QStringLiteral("?"), QStringLiteral("A")});
        ds.SetProvider(&provider);
        source.SetDataSet(&ds);
        ds.Open();
    }
    TField *F(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }
    // Makes a control on the form and ties it to the shared source and one field. Since the
    // dataset is already open, the control shows the current record's value from here on.
    template <class T> T *Bound(const char *field)
    {
        auto *c = form.Add<T>();
        c->SetDataSource(&source);
        c->SetDataField(QString::fromLatin1(field));
        return c;
    }

    // The order matters at the end: members are destroyed in reverse, so the form and its controls
    // go before the source, the dataset and the provider they use.
    TTestDialogs dialogs;
    TMemoryProvider provider;
    TClientDataSet ds;
    TDataSource source;
    TEntryForm form;
};

TEST_F(DBControls, EditShowsTheCurrentRecordAndWritesWhatWasTypedWhenLeft)
{
    auto *name = Bound<TDBEdit>("NAME");
    auto *other = form.Add<QLineEdit>();
    form.Show();
    EXPECT_EQ(name->text(), "王小明");
    ds.Next();
    EXPECT_EQ(name->text(), "Lee");

    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "ds");
    EXPECT_EQ(ds.State(), dsEdit);   // typing started the edit
    EXPECT_EQ(F("NAME")->AsString(), "Lee");   // not yet written
    other->setFocus();
    EXPECT_EQ(F("NAME")->AsString(), "Leeds");
    ds.Post();
    // Posting an edited record changes its row in the provider and adds none.
    EXPECT_EQ(provider.Rows().size(), 3);

    // Escape drops what was typed; the field keeps its value.
    name->setFocus();
    QTest::keyClicks(name, "x");
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(name->text(), "Leeds");
    other->setFocus();
    EXPECT_EQ(F("NAME")->AsString(), "Leeds");
    // Typing "x" started an edit, but Escape took the text back, so leaving the control has
    // nothing to write and the record does not count as modified.
    EXPECT_FALSE(ds.Modified());
}

// A line edit scrolls to its cursor, so in 40 pixels a cursor left at the end would show the tail
// of the value. The picture has to be taken before the cursor is set by hand, otherwise both
// pictures would show the corrected state.
TEST_F(DBControls, AValueWiderThanTheEditShowsItsBeginning)
{
    auto *name = Bound<TDBEdit>("NAME");
    name->setFixedWidth(40);
    form.Show();
    for (int i = 0; i < 2; ++i) {   // as the record is first shown and after a move
        EXPECT_EQ(name->cursorPosition(), 0) << i;
        const QImage shown = name->grab().toImage();
        name->setCursorPosition(0);   // the same text scrolled to its start by hand
        EXPECT_EQ(shown, name->grab().toImage()) << i;
        ds.Next();
    }
}

// The character U+738B takes two bytes in Big5, so eleven need 22 bytes and ten exactly fill the
// 20. The refused text leaves even the selected old value in place, and one more letter on the
// full field would make 21 and is not taken.
TEST_F(DBControls, EditTakesNoMoreBig5BytesThanTheFieldHolds)
{
    auto *name = Bound<TDBEdit>("NAME");   // 20 bytes
    form.Show();
    name->setFocus();
    name->selectAll();
    TEntryForm::Commit(name, QString(11, QChar(0x738B)));   // 22 bytes: refused whole
    EXPECT_EQ(name->text(), "王小明");
    name->selectAll();
    TEntryForm::Commit(name, QString(10, QChar(0x738B)));
    EXPECT_EQ(name->text(), QString(10, QChar(0x738B)));
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "a");
    EXPECT_EQ(Big5::length(name->text()), 20);
    EXPECT_EQ(name->MaxLength(), 20);
}

// "1x" is no integer, so the write on leaving fails. The error is shown once, the focus comes back
// to the edit, and the field keeps its 1, so the user can correct the entry.
TEST_F(DBControls, AValueTheFieldRefusesKeepsTheFocusInTheEdit)
{
    auto *amount = Bound<TDBEdit>("ID");
    auto *other = form.Add<QLineEdit>();
    form.Show();
    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_End);
    QTest::keyClicks(amount, "x");
    other->setFocus();
    ASSERT_EQ(dialogs.Messages.size(), 1);   // the field's conversion error, shown
    EXPECT_EQ(QApplication::focusWidget(), amount);
    EXPECT_EQ(F("ID")->AsInteger(), 1);
}

// Two separate barriers are tried. First the source may not start an edit by itself, then it may
// but the dataset is read-only. In both cases the key must change neither the text nor the state,
// and deleting counts as typing.
TEST_F(DBControls, ADatasetThatCannotChangeTakesNoTyping)
{
    auto *name = Bound<TDBEdit>("NAME");
    form.Show();
    name->setFocus();
    source.SetAutoEdit(false);
    QTest::keyClicks(name, "zz");
    EXPECT_EQ(name->text(), "王小明");
    EXPECT_EQ(ds.State(), dsBrowse);
    source.SetAutoEdit(true);
    ds.SetReadOnly(true);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), "王小明");
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(DBControls, EditMaskShowsTheFieldThroughTheMaskAndWritesWhatItYields)
{
    auto *code = Bound<TDBEdit>("CODE");
    auto *other = form.Add<QLineEdit>();
    // The middle part, 0, keeps the dash out of the value: the edit displays "123-456" while
    // Text() and the field have "123456". The last part is the character shown for an open
    // position.
    code->SetEditMask(QStringLiteral("000-000;0;_"));
    form.Show();
    EXPECT_EQ(code->displayText(), "123-456");
    EXPECT_EQ(code->Text(), "123456");
    ds.Next();   // a null shows the empty mask
    EXPECT_EQ(code->displayText(), "___-___");
    EXPECT_EQ(code->Text(), "");
    code->setFocus();
    QTest::keyClick(code, Qt::Key_Home);
    QTest::keyClicks(code, "987654");
    EXPECT_EQ(code->displayText(), "987-654");
    EXPECT_EQ(ds.State(), dsEdit);
    other->setFocus();
    EXPECT_EQ(F("CODE")->AsString(), "987654");
}

TEST_F(DBControls, CheckBoxShowsItsTwoValuesAndGreysAnyOther)
{
    auto *flag = Bound<TDBCheckBox>("FLAG");
    flag->setText(QStringLiteral("合格"));
    auto *other = form.Add<QLineEdit>();
    // A semicolon separates several values that all count as checked. The third record's "?" is in
    // neither list and shows as greyed.
    flag->SetValueChecked(QStringLiteral("Y;y"));
    flag->SetValueUnchecked(QStringLiteral("N"));
    form.Show();
    const Qt::CheckState expected[] = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
    for (Qt::CheckState s : expected) {
        EXPECT_EQ(flag->checkState(), s) << F("ID")->AsInteger();
        ds.Next();
    }
    ds.First();
    QTest::mouseClick(flag, Qt::LeftButton, {}, Indicator(flag));
    EXPECT_EQ(flag->checkState(), Qt::Unchecked);
    EXPECT_EQ(ds.State(), dsEdit);
    other->setFocus();
    EXPECT_EQ(F("FLAG")->AsString(), "N");

    // The navigator's commit: ticked writes the first checked value, greyed clears the field.
    flag->setCheckState(Qt::Checked);
    // WriteState puts the check state straight into the field without any change of focus. The
    // dataset is still in the edit begun by the click above, so the field accepts it.
    flag->WriteState(F("FLAG"));
    EXPECT_EQ(F("FLAG")->AsString(), "Y");
    flag->setCheckState(Qt::PartiallyChecked);
    flag->WriteState(F("FLAG"));
    EXPECT_TRUE(F("FLAG")->IsNull());
}

TEST_F(DBControls, RadioGroupChoosesTheItemOfTheFieldsValue)
{
    auto *group = Bound<TDBRadioGroup>("FLAG");
    group->SetItems({QStringLiteral("是"), QStringLiteral("否")});
    group->SetValues({QStringLiteral("Y"), QStringLiteral("N")});
    // Both buttons need room inside the group, since they are clicked at positions computed from
    // their own height.
    group->resize(160, 100);
    auto *other = form.Add<QLineEdit>();
    form.Show();
    EXPECT_EQ(group->ItemIndex(), 0);
    ds.Next();
    EXPECT_EQ(group->ItemIndex(), 1);
    ds.Next();
    EXPECT_EQ(group->ItemIndex(), -1);   // "?" is none of the values
    EXPECT_FALSE(group->Button(0)->isChecked() || group->Button(1)->isChecked());

    QTest::mouseClick(group->Button(0), Qt::LeftButton, {}, Indicator(group->Button(0)));
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_FALSE(group->Button(1)->isChecked());
    EXPECT_EQ(group->Value(), "Y");
    QTest::keyClick(group->Button(0), Qt::Key_Escape);
    // Escape goes back to what the field holds, here the "?" of the third record, which matches no
    // item; the group is left without a choice instead of keeping the clicked one.
    EXPECT_EQ(group->ItemIndex(), -1);
    QTest::mouseClick(group->Button(1), Qt::LeftButton, {}, Indicator(group->Button(1)));
    other->setFocus();
    EXPECT_EQ(F("FLAG")->AsString(), "N");
}

// The field's text need not be among the items: the first record's name and the committed text are
// both absent from the list, yet one is shown and the other is written. Escape restores the
// field's text as in the plain edit.
TEST_F(DBControls, ComboBoxShowsAndWritesTheFieldsText)
{
    auto *combo = form.Add<TDBComboBox>();
    combo->addItems({QStringLiteral("Lee"), QStringLiteral("Wu")});
    combo->SetDataSource(&source);
    combo->SetDataField(QStringLiteral("NAME"));
    auto *other = form.Add<QLineEdit>();
    form.Show();
    EXPECT_EQ(combo->Text(), "王小明");
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "Wang");
    EXPECT_EQ(ds.State(), dsEdit);
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->Text(), "王小明");
    combo->lineEdit()->selectAll();
    TEntryForm::Commit(combo, QStringLiteral("林"));
    other->setFocus();
    EXPECT_EQ(F("NAME")->AsString(), "林");
}

// The inner source dies at the end of the block while the dataset stays open. The edit must drop
// its pointer and clear its text, or it would go on showing a record it is no longer connected to.
TEST_F(DBControls, ADataSourceThatGoesLeavesTheControlsEmpty)
{
    auto *name = Bound<TDBEdit>("NAME");
    {
        TDataSource passing;
        passing.SetDataSet(&ds);
        name->SetDataSource(&passing);
        EXPECT_EQ(name->text(), "王小明");
    }
    EXPECT_EQ(name->DataSource(), nullptr);
    EXPECT_EQ(name->text(), "");
}

} // namespace
