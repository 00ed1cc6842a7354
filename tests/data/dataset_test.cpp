// Dataset states, moves and events in their order, as controls, bars and cores see them.
#include "datafixtures.h"

#include <gtest/gtest.h>

namespace {

// Puts the dataset's event handlers, the notifications of its link and the state changes of the
// data source into one shared log, so a test can compare them as a single sequence. The state is
// logged as a number: 0 is closed, 1 browsing, 2 editing and 3 inserting. A test runs a step, then
// takes the log, which empties it for the next step.
class DataSetEvents : public testing::Test
{
protected:
    DataSetEvents() : t(3), link(log)
    {
        // The wiring happens while the dataset is closed and has to log nothing itself:
        // OpenMoveCloseInOrder compares the log right after Open without emptying it first.
        source.SetDataSet(&t.ds);
        link.SetDataSource(&source);
        RecordEvents(t.ds, source, log);
    }
    // Hands out what was logged since the last call and starts again from empty.
    QStringList Take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }

    // Declared first, so it is built before the link that keeps a reference to it and destroyed
    // last. The event handlers hold a reference too, and the dataset may still report while it is
    // torn down.
    QStringList log;
    TEmpTable t;
    TDataSource source;
    TRecordingLink link;
};

TEST_F(DataSetEvents, OpenMoveCloseInOrder)
{
    t.ds.Open();
    // The link and the source hear of the opening before AfterOpen runs. Opening reports
    // AfterScroll with no BeforeScroll ahead of it.
    EXPECT_EQ(Take(), QStringList({"BeforeOpen", "link.Active=1", "source.State=1", "AfterOpen", "AfterScroll"}));
    t.ds.Next();
    EXPECT_EQ(Take(), QStringList({"BeforeScroll", "link.DataSetChanged", "AfterScroll"}));
    t.ds.Close();
    EXPECT_EQ(Take(), QStringList({"BeforeClose", "link.Active=0", "source.State=0", "AfterClose"}));
}

TEST_F(DataSetEvents, InsertSetPostInOrder)
{
    t.ds.Open();
    Take();
    t.ds.Insert();
    // An insert leaves the current record, so it also reports a scroll. OnNewRecord runs once the
    // state is 3 but before link.DataSetChanged, so values a handler fills in there are in place
    // when the controls are told to refresh.
    EXPECT_EQ(Take(), QStringList({"BeforeInsert", "BeforeScroll", "link.Editing=1", "source.State=3", "OnNewRecord",
                                   "link.DataSetChanged", "AfterInsert", "AfterScroll"}));
    t.F("ID")->SetAsInteger(9);
    EXPECT_EQ(Take(), QStringList({"link.RecordChanged(ID)"}));
    t.ds.Post();
    // UpdateData comes ahead of BeforePost, so what a control still holds is in the record by the
    // time a BeforePost handler checks it. A post reports no scroll.
    EXPECT_EQ(Take(), QStringList({"link.UpdateData", "BeforePost", "link.Editing=0", "source.State=1",
                                   "link.DataSetChanged", "AfterPost"}));
}

TEST_F(DataSetEvents, EditCancelAndDeleteInOrder)
{
    t.ds.Open();
    Take();
    t.ds.Edit();
    // The empty brackets stand for a null field: the notice concerns the record as a whole, not
    // one field as in link.RecordChanged(ID).
    EXPECT_EQ(Take(), QStringList({"BeforeEdit", "link.Editing=1", "source.State=2", "link.RecordChanged()", "AfterEdit"}));
    t.ds.Cancel();
    EXPECT_EQ(Take(), QStringList({"BeforeCancel", "link.Editing=0", "source.State=1", "link.DataSetChanged", "AfterCancel"}));
    t.ds.Delete();
    // Deleting keeps the dataset browsing, so no editing or state entry appears, but another
    // record becomes current and that counts as a scroll.
    EXPECT_EQ(Take(), QStringList({"BeforeDelete", "BeforeScroll", "link.DataSetChanged", "AfterDelete", "AfterScroll"}));
}

TEST_F(DataSetEvents, MovingWhileEditingPostsAChangedRecordAndCancelsAnUnchangedOne)
{
    t.ds.Open();
    t.ds.Edit();
    t.F("NAME")->SetAsString(QStringLiteral("X"));
    Take();
    t.ds.Next();
    // The move asks the controls for their values first, since that can decide whether the record
    // has changed; Post then asks again by itself, hence two UpdateData entries. The scroll starts
    // only after the post is complete.
    EXPECT_EQ(Take(), QStringList({"link.UpdateData", "link.UpdateData", "BeforePost", "link.Editing=0", "source.State=1",
                                   "link.DataSetChanged", "AfterPost", "BeforeScroll", "link.DataSetChanged",
                                   "AfterScroll"}));
    EXPECT_EQ(t.ds.ChangeCount(), 1);
    t.ds.Edit();
    Take();
    t.ds.Next();
    const QStringList moved = Take();
    // Nothing was typed this time, so the move cancels instead of posting and the change count
    // stays at 1.
    EXPECT_TRUE(moved.contains("BeforeCancel"));
    EXPECT_FALSE(moved.contains("BeforePost"));
    EXPECT_EQ(t.ds.ChangeCount(), 1);
}

TEST_F(DataSetEvents, RefusedBeforePostKeepsTheStateAndTheTypedValues)
{
    t.ds.Open();
    t.ds.Insert();
    t.F("ID")->SetAsInteger(7);
    // This replaces the recording handler, so the log shows no BeforePost from here on. The
    // exception leaves Post before the record is stored.
    t.ds.BeforePost = [](TDataSet *) { throw EDatabaseError(QStringLiteral("refused")); };
    Take();
    EXPECT_THROW(t.ds.Post(), EDatabaseError);
    EXPECT_EQ(t.ds.State(), dsInsert);
    EXPECT_EQ(t.F("ID")->AsInteger(), 7);
    // A record being inserted is not counted until it is posted.
    EXPECT_EQ(t.ds.RecordCount(), 3);
    EXPECT_FALSE(Take().contains("AfterPost"));
    // With the handler gone, the same insert can be posted without typing anything again, which
    // takes the count from 3 to 4.
    t.ds.BeforePost = nullptr;
    t.ds.Post();
    EXPECT_EQ(t.ds.RecordCount(), 4);
}

} // namespace

// Each row is one way the data refuses a post, and what the error event makes of it.
struct PostRefusal {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    // What the OnPostError handler answers with.
    TDataAction action;
    const char *thrown;   // "EDatabaseError", "EAbort" or "" when the post went through
    // The state once Post has returned or thrown.
    TDataSetState after;
};

class PostRefusals : public testing::TestWithParam<PostRefusal> {};

// NAME is required but left empty, so Post fails and calls OnPostError. The action the handler
// sets decides whether Post throws, aborts silently or tries again.
TEST_P(PostRefusals, ARequiredFieldWithoutValue)
{
    const PostRefusal &r = GetParam();
    TEmpTable t(2);
    t.ds.Open();
    t.F("NAME")->SetRequired(true);
    // The message checked below names the field by this label rather than by NAME.
    t.F("NAME")->SetDisplayLabel(QStringLiteral("姓名"));
    t.ds.Insert();
    // ID gets a value so that NAME is the field the error is about.
    t.F("ID")->SetAsInteger(5);
    int calls = 0;
    QString message;
    t.ds.OnPostError = [&](TDataSet *ds, Exception &e, TDataAction &action) {
        message = e.Message();
        action = r.action;
        // Only the first call under daRetry fills the field. The counter does not move for the
        // other actions, because the left side of the test is already false.
        if (r.action == daRetry && calls++ == 0)
            static_cast<TClientDataSet *>(ds)->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("N"));
    };
    QString thrown;
    try {
        t.ds.Post();
    } catch (EAbort &) {
        thrown = "EAbort";
    } catch (EDatabaseError &) {
        thrown = "EDatabaseError";
    }
    EXPECT_EQ(thrown, QString::fromLatin1(r.thrown));
    EXPECT_EQ(message, QStringLiteral("Field '姓名' must have a value"));
    EXPECT_EQ(t.ds.State(), r.after);
}

INSTANTIATE_TEST_SUITE_P(Actions, PostRefusals, testing::Values(
    // The error passes on and the record stays in insert state with what was typed.
    PostRefusal{"fail", daFail, "EDatabaseError", dsInsert},
    // The silent abort: the handler has shown its own message.
    PostRefusal{"abort", daAbort, "EAbort", dsInsert},
    // The handler filled the field and asked to try again: the post goes through.
    PostRefusal{"retry", daRetry, "", dsBrowse}),
    [](const auto &i) { return std::string(i.param.name); });

// Bof and Eof tell how the cursor got where it is, not just which record it is on. With one
// record, the cursor is on the last record right after opening, yet Eof is false until Next fails
// to get further.
TEST(DataSetCursor, BofAndEofAsBarsRelyOnThem)
{
    TEmpTable empty(0);
    empty.ds.Open();
    EXPECT_TRUE(empty.ds.Bof());
    EXPECT_TRUE(empty.ds.Eof());
    EXPECT_TRUE(empty.ds.IsEmpty());
    // Record numbers start at 1, so 0 means there is no current record.
    EXPECT_EQ(empty.ds.RecNo(), 0);
    EXPECT_THROW(empty.ds.Delete(), EDatabaseError);

    TEmpTable one(1);
    one.ds.Open();
    EXPECT_TRUE(one.ds.Bof());
    EXPECT_FALSE(one.ds.Eof());   // only a move past the last record says the end is reached
    one.ds.Next();
    EXPECT_TRUE(one.ds.Eof());
    // Next past the end sets Eof but leaves the cursor on the last record.
    EXPECT_EQ(one.ds.RecNo(), 1);

    TEmpTable three(3);
    three.ds.Open();
    three.ds.Last();
    // Last sets Eof directly, with no further Next needed.
    EXPECT_TRUE(three.ds.Eof());
    EXPECT_FALSE(three.ds.Bof());
    EXPECT_EQ(three.ds.RecNo(), 3);
    three.ds.Prior();
    EXPECT_FALSE(three.ds.Eof());
    // MoveBy returns the signed distance really moved. Prior left the cursor on record 2, so only
    // one of the five steps back is possible: the result is -1 and Bof is set.
    EXPECT_EQ(three.ds.MoveBy(-5), -1);
    EXPECT_TRUE(three.ds.Bof());
    EXPECT_EQ(three.ds.RecNo(), 1);
}

TEST(DataSetCursor, DeletingTheLastRecordLandsOnTheOneBeforeAtTheEnd)
{
    TEmpTable t(3);
    t.ds.Open();
    t.ds.Last();
    t.ds.Delete();
    // With ids 1, 2 and 3, deleting 3 leaves no record after it, so the cursor falls back to 2 and
    // Eof is set.
    EXPECT_EQ(t.F("ID")->AsInteger(), 2);
    EXPECT_TRUE(t.ds.Eof());
    EXPECT_EQ(t.ds.RecordCount(), 2);
    t.ds.First();
    t.ds.Delete();
    // The first delete removes id 1 and makes id 2 current; this one removes id 2 and empties the
    // dataset.
    t.ds.Delete();
    EXPECT_TRUE(t.ds.IsEmpty());
    EXPECT_TRUE(t.ds.Bof() && t.ds.Eof());
    // Without a current record a field reads as null instead of throwing.
    EXPECT_TRUE(t.F("ID")->IsNull());
}

TEST(DataSetCursor, InsertGoesBeforeTheCurrentRecordAndAppendAfterTheLast)
{
    TEmpTable t(3);
    t.ds.Open();
    t.ds.Next();
    t.ds.Insert();
    // The new record has no number until it is posted.
    EXPECT_EQ(t.ds.RecNo(), 0);
    EXPECT_TRUE(t.F("ID")->IsNull());
    t.F("ID")->SetAsInteger(10);
    t.ds.Post();
    // Inserted while record 2 was current, the new record takes position 2 and pushes id 2 to
    // position 3.
    EXPECT_EQ(t.ds.RecNo(), 2);
    t.ds.Append();
    t.F("ID")->SetAsInteger(11);
    t.ds.Post();
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 10, 2, 3, 11}));
    t.ds.First();
    t.ds.Insert();
    t.ds.Cancel();
    // Cancelling an insert returns to the record that was current before it, and the count stays
    // at the three original records plus the two posted.
    EXPECT_EQ(t.F("ID")->AsInteger(), 1);
    EXPECT_EQ(t.ds.RecordCount(), 5);
}

TEST(DataSetCursor, StepsRefusedInTheWrongState)
{
    TEmpTable t(2);
    EXPECT_THROW(t.ds.Next(), EDatabaseError);   // closed
    t.ds.Open();
    EXPECT_THROW(t.ds.Post(), EDatabaseError);   // browsing
    // A field can be written only after Edit or Insert; writing does not start an edit by itself.
    EXPECT_THROW(t.F("NAME")->SetAsString(QStringLiteral("x")), EDatabaseError);
    t.ds.SetReadOnly(true);
    EXPECT_FALSE(t.ds.CanModify());
    EXPECT_THROW(t.ds.Edit(), EDatabaseError);
    EXPECT_EQ(t.ds.State(), dsBrowse);
    t.ds.SetReadOnly(false);
    // A read-only field still lets the dataset enter edit state; only writing that field is
    // refused, and the refusal does not mark the record as modified.
    t.F("NAME")->SetReadOnly(true);
    t.ds.Edit();
    EXPECT_THROW(t.F("NAME")->SetAsString(QStringLiteral("x")), EDatabaseError);
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("E1"));
    EXPECT_FALSE(t.ds.Modified());
}

TEST(DataSetCursor, EditingAnEmptyDatasetStartsItsFirstRecord)
{
    TEmpTable t(0);
    t.ds.Open();
    t.ds.Edit();
    // There is no record to edit, so Edit turns into an insert.
    EXPECT_EQ(t.ds.State(), dsInsert);
}

TEST(DataSetCursor, ClosingDropsTheEditsWithoutCancelEvents)
{
    TEmpTable t(2);
    t.ds.Open();
    t.ds.Edit();
    t.F("NAME")->SetAsString(QStringLiteral("changed"));
    bool cancelled = false;
    t.ds.BeforeCancel = [&](TDataSet *) { cancelled = true; };
    t.ds.Close();
    // Closing throws the typed value away without running BeforeCancel. After reopening, the name
    // is E1 again and no change is pending.
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(t.ds.State(), dsInactive);
    t.ds.Open();
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("E1"));
    EXPECT_EQ(t.ds.ChangeCount(), 0);
}

TEST(DataSetFields, FindByNameAndDefinitions)
{
    TEmpTable t(1);
    t.ds.Open();
    EXPECT_EQ(t.ds.FieldCount(), 5);
    // Names are matched regardless of case, and Fields counts from 0, so NAME is number 1.
    EXPECT_EQ(t.ds.FindField(QStringLiteral("name")), t.ds.Fields(1));
    EXPECT_EQ(t.ds.FindField(QStringLiteral("NOPE")), nullptr);
    // FindField answers an unknown name with nullptr, while FieldByName and the Find of the
    // definitions throw.
    try {
        t.ds.FieldByName(QStringLiteral("NOPE"));
        ADD_FAILURE();
    } catch (EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'NOPE' not found"));
    }
    try {
        t.ds.FieldDefs().Find(QStringLiteral("NOPE"));
        ADD_FAILURE();
    } catch (EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'NOPE' not found"));
    }
    EXPECT_EQ(t.ds.FieldDefs().Find(QStringLiteral("hired")).DataType(), ftDate);
    EXPECT_TRUE(t.ds.FieldDefs().Find(QStringLiteral("ID")).InKey());
}

TEST(DataSetFields, PersistentFieldsAndCreateFieldWithAnOwner)
{
    auto form = std::make_unique<QObject>();
    TEmpTable t(2);
    auto *id = new TField(form.get(), ftInteger);
    id->SetFieldName(QStringLiteral("ID"));
    // Attaching fields before Open is what keeps the dataset from creating one for each column.
    id->SetDataSet(&t.ds);
    auto *name = new TField(form.get(), ftString);
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetDataSet(&t.ds);
    t.ds.Open();
    // Only the program's fields exist; the others are reached through the definitions.
    EXPECT_EQ(t.ds.FieldCount(), 2);
    EXPECT_EQ(t.ds.FindField(QStringLiteral("AGE")), nullptr);
    // CreateField works on an open dataset: the new field is attached and readable at once. It is
    // found by its column name, whatever its object name is set to.
    TField *age = t.ds.FieldDefs().Find(QStringLiteral("AGE")).CreateField(form.get());
    age->setObjectName(QStringLiteral("DataSetAGE"));
    EXPECT_EQ(t.ds.FindField(QStringLiteral("AGE")), age);
    // The first row has age 20 + 1.
    EXPECT_EQ(age->AsInteger(), 21);
    EXPECT_EQ(age->parent(), form.get());
    t.ds.Close();
    // The created field stays attached after Close, making three with ID and NAME, but it has no
    // value to read until the next Open.
    EXPECT_EQ(t.ds.FieldCount(), 3);
    EXPECT_TRUE(age->IsNull());
    t.ds.Open();
    EXPECT_EQ(name->AsString(), QStringLiteral("E1"));
    form.reset();   // the form frees its fields: the dataset lets go of them
    EXPECT_EQ(t.ds.FieldCount(), 0);
}

TEST(DataSetFields, AFieldOutlivingItsDatasetReadsNull)
{
    QObject form;
    // Owned by the form, which outlives the block below, so the dataset is destroyed first while
    // the field still points to it.
    TField *f = nullptr;
    {
        TEmpTable t(1);
        f = new TField(&form, ftString);
        f->SetFieldName(QStringLiteral("NAME"));
        f->SetDataSet(&t.ds);
        t.ds.Open();
        EXPECT_EQ(f->AsString(), QStringLiteral("E1"));
    }
    // The dataset detaches its fields as it goes, so no dangling pointer stays behind. Reading
    // then gives null, while writing throws.
    EXPECT_EQ(f->DataSet(), nullptr);
    EXPECT_TRUE(f->IsNull());
    EXPECT_THROW(f->SetAsString(QStringLiteral("x")), EDatabaseError);
}

TEST(DataSetFields, APersistentFieldTheSourceLacksFailsTheOpen)
{
    TEmpTable t(1);
    QObject form;
    auto *f = new TField(&form, ftString);
    f->SetFieldName(QStringLiteral("MISSING"));
    f->SetDataSet(&t.ds);
    // Opening has to match each data field to a provider column. MISSING has none, so Open throws
    // and the dataset stays closed.
    EXPECT_THROW(t.ds.Open(), EDatabaseError);
    EXPECT_FALSE(t.ds.Active());
}

TEST(DataSetFields, CalculatedAndLookupFieldsFollowTheRecord)
{
    // The department numbers are chosen to meet the ages 20 + id: 21 and 22 match the first two
    // employees, and the 23 of the third finds nothing.
    TMemoryProvider depts({{QStringLiteral("DNO"), ftInteger, 0, true, true, false},
                           {QStringLiteral("DNAME"), ftString, 10, false, false, false}},
                          {{QVariant(qint64(21)), QVariant(QStringLiteral("研發"))}, {QVariant(qint64(22)), QVariant(QStringLiteral("業務"))}});
    TClientDataSet dept;
    dept.SetProvider(&depts);
    dept.Open();

    TEmpTable t(3);
    QObject form;
    auto *twice = new TField(&form, ftInteger);
    twice->SetFieldName(QStringLiteral("TWICE"));
    // Fields of a kind other than data do not stop the dataset from creating its column fields,
    // which is why seven exist after Open.
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(&t.ds);
    auto *deptName = new TField(&form, ftString);
    deptName->SetFieldName(QStringLiteral("DEPT"));
    deptName->SetFieldKind(fkLookup);
    deptName->SetLookupDataSet(&dept);
    // Finds the row of dept whose DNO equals this record's AGE and shows its DNAME.
    deptName->KeyFields = QStringLiteral("AGE");
    deptName->LookupKeyFields = QStringLiteral("DNO");
    deptName->LookupResultField = QStringLiteral("DNAME");
    deptName->SetDataSet(&t.ds);
    int calcs = 0;
    t.ds.OnCalcFields = [&](TDataSet *ds) {
        ++calcs;
        // The handler runs in this state, the one in which a calculated field accepts a value.
        EXPECT_EQ(ds->State(), dsCalcFields);
        ds->FieldByName(QStringLiteral("TWICE"))->SetAsInteger(ds->FieldByName(QStringLiteral("ID"))->AsInteger() * 2);
    };
    t.ds.Open();
    EXPECT_EQ(t.ds.FieldCount(), 7);   // the five columns, then the two of the program
    EXPECT_EQ(twice->AsInteger(), 2);
    EXPECT_EQ(deptName->AsString(), QStringLiteral("研發"));
    t.ds.Next();
    EXPECT_EQ(twice->AsInteger(), 4);
    EXPECT_EQ(deptName->AsString(), QStringLiteral("業務"));
    t.ds.Next();
    EXPECT_TRUE(deptName->IsNull());   // age 23 has no department
    EXPECT_THROW(twice->SetAsInteger(1), EDatabaseError);   // written only while calculating
    t.ds.Edit();
    t.F("ID")->SetAsInteger(50);
    // ID 50 is only typed, not posted, and still gives 50 * 2.
    EXPECT_EQ(twice->AsInteger(), 100);   // recalculated as the record is typed
    EXPECT_EQ(dept.RecNo(), 1);           // the lookup did not move the lookup dataset
    EXPECT_GT(calcs, 3);
}

TEST(DataSetFields, FilterShowsOnlyAcceptedRecords)
{
    TEmpTable t(6);
    t.ds.OnFilterRecord = [](TDataSet *ds, bool &accept) {
        // While the handler runs, the fields read the record being tested, not the one under the
        // cursor.
        EXPECT_EQ(ds->State(), dsFilter);
        accept = ds->FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 0;
    };
    t.ds.Open();
    EXPECT_EQ(t.ds.RecordCount(), 6);   // not filtered yet
    t.ds.SetFiltered(true);
    EXPECT_EQ(t.ds.RecordCount(), 3);
    EXPECT_EQ(t.Ids(), QList<qint64>({2, 4, 6}));
    t.ds.Last();
    // Record numbers count only the records shown, so id 6 is number 3.
    EXPECT_EQ(t.ds.RecNo(), 3);
    t.ds.SetFiltered(false);
    EXPECT_EQ(t.Ids().size(), 6);
}

TEST(DataSetFields, LocateMovesToTheMatchingRecord)
{
    TEmpTable t(5);
    t.ds.Open();
    // The names are split at semicolons and paired with the values in order; the fourth employee
    // is E4 with age 20 + 4.
    EXPECT_TRUE(t.ds.Locate(QStringLiteral("NAME;AGE"), {QStringLiteral("E4"), 24}));
    EXPECT_EQ(t.F("ID")->AsInteger(), 4);
    EXPECT_FALSE(t.ds.Locate(QStringLiteral("NAME"), {QStringLiteral("E9")}));
    // A search that finds nothing leaves the cursor where it was.
    EXPECT_EQ(t.F("ID")->AsInteger(), 4);
}

TEST(DataSources, LinksFollowTheSourceAndTheDatasetAway)
{
    QStringList log;
    auto source = std::make_unique<TDataSource>();
    TRecordingLink link(log);
    link.SetDataSource(source.get());
    {
        TEmpTable t(1);
        source->SetDataSet(&t.ds);
        t.ds.Open();
        EXPECT_TRUE(link.Active());
        EXPECT_EQ(link.DataSet(), &t.ds);
        // Emptied here so that the log afterwards holds only what the destruction of the dataset
        // reports.
        log.clear();
    }
    // The dataset went: the source shows none and the link is inactive at once.
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(log, QStringList({"link.Active=0"}));
    source.reset();
    // The link also lets go of a source that is destroyed before it.
    EXPECT_EQ(link.DataSource(), nullptr);
}

TEST(DataSources, DisabledSourceTellsNothingAndAutoEditStartsEditing)
{
    QStringList log;
    TEmpTable t(2);
    TDataSource source;
    source.SetDataSet(&t.ds);
    TRecordingLink link(log);
    link.SetDataSource(&source);
    t.ds.Open();
    source.SetEnabled(false);
    // The dataset is still open; a disabled source makes its links look inactive and keeps moves
    // from them.
    EXPECT_FALSE(link.Active());
    log.clear();
    t.ds.Next();
    EXPECT_TRUE(log.isEmpty());
    source.SetEnabled(true);
    // With AutoEdit on, a link's Edit puts the dataset into edit state and returns true. With it
    // off, as below, it returns false and the dataset stays browsing.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(t.ds.State(), dsEdit);
    t.ds.Cancel();
    source.SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(t.ds.State(), dsBrowse);
}

TEST(DataSources, FieldLinkWritesItsPendingValueAtPostAndFocusesForItsField)
{
    TEmpTable t(2);
    TDataSource source;
    source.SetDataSet(&t.ds);
    TFieldDataLink link;
    QString shown, typed = QStringLiteral("typed");
    int focused = 0;
    link.OnDataChange = [&](TFieldDataLink *l) { shown = l->Field() ? l->Field()->AsString() : QString(); };
    // Plays the part of a control that hands over its text only when asked.
    link.OnUpdateData = [&](TFieldDataLink *l) { l->Field()->SetAsString(typed); };
    link.OnFocusControl = [&](TFieldDataLink *, bool &handled) {
        ++focused;
        handled = true;
    };
    link.SetFieldName(QStringLiteral("NAME"));
    link.SetDataSource(&source);
    t.ds.Open();
    EXPECT_EQ(shown, QStringLiteral("E1"));
    t.ds.Next();
    EXPECT_EQ(shown, QStringLiteral("E2"));
    ASSERT_TRUE(link.Edit());
    // Marks the link as holding a value not yet written. Post then calls OnUpdateData, which puts
    // "typed" into NAME before the record is stored.
    link.Modified();
    t.ds.Post();
    EXPECT_EQ(t.F("NAME")->AsString(), typed);
    EXPECT_EQ(shown, typed);
    t.F("AGE")->FocusControl();
    // The link is bound to NAME, so a focus request from AGE does not reach it.
    EXPECT_EQ(focused, 0);
    t.F("NAME")->FocusControl();
    EXPECT_EQ(focused, 1);
}
