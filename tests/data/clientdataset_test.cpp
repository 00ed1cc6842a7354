// The client dataset: packets fetched as the cursor moves, the change log, and applying it through a provider
// that refuses records the way a server does.
#include "datafixtures.h"

#include <data/rowpack.h>

#include <gtest/gtest.h>

#include <limits>

// Drives a client dataset over an in-memory provider and checks both sides after each step.
// Records travel from the provider's cursor into the dataset packet by packet; edits stay in the
// dataset's change log until ApplyUpdates sends them back or CancelUpdates undoes them.
// Expectations on t.ds show the client's view and those on t.provider show the server's table, so
// the two can differ until a change is applied. Later tests put a wrapping provider between the
// two, to vary how records arrive or how the log is handed over, and expect the same outcome. A
// wrapper has to be set with SetProvider before Open, because the open creates the cursor.
TEST(ClientDataSetPackets, OpenFetchesOnePacketAndMovesFetchTheNext)
{
    // Twelve records in packets of five arrive as 5, 5 and 2. FetchSizes lists the rows delivered
    // by each fetch, not the packet size asked for, which is why the last entry is 2.
    TEmpTable t(12, 5);
    t.ds.Open();
    EXPECT_EQ(t.provider.FetchSizes, QList<int>({5}));
    EXPECT_EQ(t.ds.RecordCount(), 5);
    EXPECT_FALSE(t.ds.AllFetched());
    // Opening stands on record 1, so four steps reach record 5, the last one loaded. Reaching it
    // must not fetch ahead.
    t.ds.MoveBy(4);
    EXPECT_EQ(t.provider.FetchSizes, QList<int>({5}));   // still inside the first packet
    // Record 6 is not loaded yet, so this step has to fetch before it can move. Without that the
    // cursor would report the end after five of twelve records.
    t.ds.Next();
    EXPECT_EQ(t.provider.FetchSizes, QList<int>({5, 5}));
    EXPECT_EQ(t.ds.RecNo(), 6);
    EXPECT_EQ(t.F("ID")->AsInteger(), 6);
    EXPECT_FALSE(t.ds.Eof());
    // The true last record is known once everything is loaded, so Last pulls in the remaining
    // packets first.
    t.ds.Last();
    EXPECT_EQ(t.provider.FetchSizes, QList<int>({5, 5, 2}));
    EXPECT_TRUE(t.ds.AllFetched());
    EXPECT_EQ(t.ds.RecordCount(), 12);
    // With everything fetched, asking again returns 0 and is not an error.
    EXPECT_EQ(t.ds.GetNextPacket(), 0);
}

TEST(ClientDataSetPackets, NextPacketOnRequestLeavesTheEnd)
{
    TEmpTable t(7, 5);
    t.ds.Open();
    // Stands on record 5, the last loaded one. That is not the end yet: Eof is about stepping past
    // the final record, and two more are still at the provider.
    t.ds.MoveBy(4);
    EXPECT_FALSE(t.ds.Eof());
    // The result is the number of records added by this call, 7 - 5 = 2, not the new total.
    EXPECT_EQ(t.ds.GetNextPacket(), 2);
    EXPECT_EQ(t.ds.RecordCount(), 7);
    EXPECT_EQ(t.ds.RecNo(), 5);   // fetching does not move the cursor
    t.ds.Next();
    EXPECT_EQ(t.F("ID")->AsInteger(), 6);
}

TEST(ClientDataSetPackets, AllRecordsAtOnceByDefaultAndTheStatementReachesTheProvider)
{
    // Without a packet size the open takes the whole table in a single fetch, here 8 records.
    TEmpTable t(8);
    t.ds.SetCommandText(QStringLiteral("SELECT * FROM EMP WHERE AGE > :AGE"));
    // CreateParam returns the stored parameter, so its value can be set in place. The name is
    // given without the colon that marks it in the statement.
    t.ds.Params().CreateParam(ftInteger, QStringLiteral("AGE"), ptInput).Value = 25;
    t.ds.Open();
    EXPECT_EQ(t.provider.FetchSizes, QList<int>({8}));
    EXPECT_EQ(t.provider.LastSQL, QStringLiteral("SELECT * FROM EMP WHERE AGE > :AGE"));
    ASSERT_EQ(t.provider.LastParams.size(), 1);
    EXPECT_EQ(t.provider.LastParams[0].Name, QStringLiteral("AGE"));
    EXPECT_EQ(t.provider.LastParams[0].Value.toInt(), 25);
}

TEST(ClientDataSetPackets, DataRequestNamesTheStatementOfTheNextOpen)
{
    TEmpTable t(2);
    // The statement is the third item of the list. It must reach the provider unchanged, trailing
    // line break included.
    t.ds.DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT * FROM EMP\r\n")});
    t.ds.Open();
    EXPECT_EQ(t.provider.LastSQL, QStringLiteral("SELECT * FROM EMP\r\n"));
}

TEST(ClientDataSetPackets, WithoutAProviderTheOpenFails)
{
    TClientDataSet ds;
    // The failure has to leave the dataset closed, so that a later check of Active does not find
    // it half open.
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
}

// Starts each test with five fetched records and an empty log. The helpers work through the
// dataset's own cursor, so they also move the current record, and that decides where a following
// insert lands.
class ChangeLog : public testing::Test
{
protected:
    ChangeLog() : t(5) { t.ds.Open(); }
    void EditName(qint64 id, const QString &name)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {id}));
        t.ds.Edit();
        t.F("NAME")->SetAsString(name);
        t.ds.Post();
    }
    void InsertEmp(qint64 id, const QString &name)
    {
        // The new record goes in before the current one and is itself current after the post.
        // Tests that check the order of IDs depend on this.
        t.ds.Insert();
        t.F("ID")->SetAsInteger(id);
        t.F("NAME")->SetAsString(name);
        t.ds.Post();
    }
    void DeleteEmp(qint64 id)
    {
        ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {id}));
        t.ds.Delete();
    }
    // Writes the log as short text in log order, such as "mod:2" or "ins:9". The ID is column 0 of
    // the original values, so a changed key still shows the old one; an insert has no original
    // values and is read from its current ones.
    QStringList Kinds()
    {
        QStringList out;
        for (const TRecordUpdate &u : t.ds.Delta())
            out << QStringLiteral("%1:%2").arg(u.Kind == ukInsert ? "ins" : u.Kind == ukDelete ? "del" : "mod")
                       .arg((u.Kind == ukInsert ? u.Current : u.Original)[0].toLongLong());
        return out;
    }
    TEmpTable t;
};

TEST_F(ChangeLog, EditInsertDeleteAreLoggedWithTheirOriginalValues)
{
    EditName(2, QStringLiteral("二"));
    EditName(2, QStringLiteral("貳"));   // a second edit of the same record stays one change
    InsertEmp(9, QStringLiteral("九"));
    DeleteEmp(4);
    // Four steps make three changes, since both edits of record 2 share one entry. That entry
    // keeps its first place in the log, the values from before the first edit (E2) and those after
    // the last.
    EXPECT_EQ(t.ds.ChangeCount(), 3);
    EXPECT_EQ(Kinds(), QStringList({"mod:2", "ins:9", "del:4"}));
    const QList<TRecordUpdate> d = t.ds.Delta();
    EXPECT_EQ(d[0].Original[1].toString(), QStringLiteral("E2"));
    EXPECT_EQ(d[0].Current[1].toString(), QStringLiteral("貳"));
    EXPECT_TRUE(d[1].Original.isEmpty());
    EXPECT_TRUE(d[2].Current.isEmpty());
    // One record was added and one removed, so the count is 5 + 1 - 1.
    EXPECT_EQ(t.ds.RecordCount(), 5);
}

TEST_F(ChangeLog, CancelledAndUndoneStepsLeaveNoChange)
{
    // Cancelling must undo both kinds of unfinished step: an edit goes back to the old values, and
    // an insert takes its new record away again.
    t.ds.Edit();
    t.F("NAME")->SetAsString(QStringLiteral("x"));
    t.ds.Cancel();
    t.ds.Insert();
    t.F("ID")->SetAsInteger(8);
    t.ds.Cancel();
    EXPECT_EQ(t.ds.ChangeCount(), 0);
    InsertEmp(9, QStringLiteral("九"));
    DeleteEmp(9);   // an insert never applied leaves no trace when deleted
    EXPECT_EQ(t.ds.ChangeCount(), 0);
    EXPECT_TRUE(t.ds.Delta().isEmpty());
    t.ds.First();
    t.ds.Edit();
    t.ds.Post();    // a post without a changed value is no change
    EXPECT_EQ(t.ds.ChangeCount(), 0);
}

TEST_F(ChangeLog, CancelUpdatesRestoresEveryRecordInItsPlace)
{
    EditName(1, QStringLiteral("一"));
    DeleteEmp(3);
    InsertEmp(9, QStringLiteral("九"));
    DeleteEmp(1);
    DeleteEmp(5);
    // Deleting 3 leaves the cursor on 4, so 9 goes in before 4 and gives 1, 2, 9, 4, 5. Removing 1
    // and 5 then leaves 2, 9, 4.
    EXPECT_EQ(t.Ids(), QList<qint64>({2, 9, 4}));
    t.ds.CancelUpdates();
    EXPECT_EQ(t.ds.ChangeCount(), 0);
    // Undo must put deleted records back where they stood, not at the end, and drop the insert.
    // Record 1 was edited before it was deleted, so it has to come back with its fetched name E1
    // and not with the edited one.
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 2, 3, 4, 5}));
    t.ds.First();
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("E1"));
    EXPECT_EQ(t.ds.RecordCount(), 5);
}

TEST_F(ChangeLog, ApplyWritesTheChangesAndEmptiesTheLog)
{
    EditName(2, QStringLiteral("二"));
    InsertEmp(9, QStringLiteral("九"));
    DeleteEmp(4);
    // A limit of -1 accepts any number of refusals. The result is the number of refused changes,
    // so 0 means that all three were written.
    EXPECT_EQ(t.ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(t.ds.ChangeCount(), 0);
    EXPECT_EQ(t.provider.RowCount(), 5);
    // FindRow matches on the key: the row passed in has no name, yet it finds the one whose name
    // is now set.
    EXPECT_EQ(t.provider.FindRow(EmpRow(2, {}))->at(1).toString(), QStringLiteral("二"));
    EXPECT_NE(t.provider.FindRow(EmpRow(9, {})), nullptr);
    EXPECT_EQ(t.provider.FindRow(EmpRow(4, {})), nullptr);
    t.ds.CancelUpdates();   // nothing left to undo: the applied state stays
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 9, 2, 3, 5}));   // 9 went in before 2, the current record then
    // Had the record still counted as new, this edit would be folded into an insert and the log
    // would show "ins:9".
    EditName(9, QStringLiteral("玖"));   // an applied insert is now an ordinary record
    EXPECT_EQ(Kinds(), QStringList({"mod:9"}));
}

// Each row: how the server's table was changed meanwhile, what the client then did, and the code of the refusal.
struct Refusal {
    // Selects the branch in the test body and also becomes the suffix of the test's name. A new
    // row needs a branch there, or nothing is refused.
    const char *name;
    int code;
};

// ChangeLog already derives from testing::Test, so the parameter is added through the interface
// class alone; TestWithParam would bring in Test a second time.
class ApplyRefusals : public ChangeLog, public testing::WithParamInterface<Refusal> {};

TEST_P(ApplyRefusals, TheRefusedRecordStaysAndTheOthersAreWritten)
{
    const std::string name = GetParam().name;
    EditName(1, QStringLiteral("applied"));   // a change the server takes in every row
    if (name == "duplicateInsert") {
        InsertEmp(3, QStringLiteral("dup"));
    } else if (name == "duplicateUpdate") {
        // Gives record 2 the key of record 5. The dataset accepts this locally; the clash shows up
        // when the change is applied.
        ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {2}));
        t.ds.Edit();
        t.F("ID")->SetAsInteger(5);
        t.ds.Post();
    } else if (name == "changedMeanwhile") {
        // Changes the server's row after the client fetched it. The client's original values still
        // say E2, and the mismatch with "other user" is what gets the later edit refused.
        t.provider.UpdateRow(EmpRow(2, {}), EmpRow(2, QStringLiteral("other user")));
        EditName(2, QStringLiteral("mine"));
    } else if (name == "deletedMeanwhile") {
        t.provider.RemoveRow(EmpRow(2, {}));
        DeleteEmp(2);
    }
    QList<int> codes;
    QStringList messages;
    // The action arrives preset to raSkip. Leaving it alone keeps the refused record in the log,
    // which the second apply below relies on.
    t.ds.OnReconcileError = [&](TClientDataSet *, EReconcileError &e, TUpdateKind, TReconcileAction &action) {
        codes << e.ErrorCode();
        messages << e.Message();
        EXPECT_EQ(action, raSkip);
    };
    // Two changes are sent and one is refused. The edit of record 1 is written and leaves the log,
    // so a single entry remains.
    EXPECT_EQ(t.ds.ApplyUpdates(-1), 1);
    EXPECT_EQ(codes, QList<int>({GetParam().code}));
    EXPECT_FALSE(messages[0].isEmpty());
    EXPECT_EQ(t.ds.ChangeCount(), 1);
    EXPECT_EQ(t.provider.FindRow(EmpRow(1, {}))->at(1).toString(), QStringLiteral("applied"));
    if (name == "changedMeanwhile")
        EXPECT_EQ(t.provider.FindRow(EmpRow(2, {}))->at(1).toString(), QStringLiteral("other user"));
    // Applying again meets the same refusal: the record stays in the log until it is cancelled.
    codes.clear();
    // Only the refused record is sent this time, so the handler runs once more and not for record
    // 1.
    EXPECT_EQ(t.ds.ApplyUpdates(-1), 1);
    EXPECT_EQ(codes.size(), 1);
    t.ds.CancelUpdates();
    EXPECT_EQ(t.ds.ChangeCount(), 0);
}

// The row's name is used as the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Server, ApplyRefusals, testing::Values(
    Refusal{"duplicateInsert", ReconcileCode::DuplicateOnInsert},   // a new record with a key the table has
    Refusal{"duplicateUpdate", ReconcileCode::DuplicateOnUpdate},   // a key changed into one the table has
    Refusal{"changedMeanwhile", ReconcileCode::ChangedMeanwhile},   // its values as fetched are gone
    Refusal{"deletedMeanwhile", ReconcileCode::ChangedMeanwhile}),  // the record is gone
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(ChangeLog, BeyondTheErrorLimitNothingIsWrittenAndTheLogStays)
{
    // The good change comes first in the log, so it is already handled when the refusal turns up;
    // the test shows that it does not stay in the table.
    EditName(1, QStringLiteral("good"));
    InsertEmp(3, QStringLiteral("dup"));
    int events = 0;
    t.ds.OnReconcileError = [&](TClientDataSet *, EReconcileError &, TUpdateKind kind, TReconcileAction &) {
        ++events;
        EXPECT_EQ(kind, ukInsert);
    };
    // One refusal is more than the limit of 0, so the whole batch is given up: both changes stay
    // in the log and record 1 keeps E1 on the server. The refusal is still reported to the
    // handler.
    EXPECT_EQ(t.ds.ApplyUpdates(0), 1);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(t.ds.ChangeCount(), 2);
    EXPECT_EQ(t.provider.FindRow(EmpRow(1, {}))->at(1).toString(), QStringLiteral("E1"));
    // Within the limit the good change goes through.
    EXPECT_EQ(t.ds.ApplyUpdates(1), 1);
    // One refusal does not exceed a limit of 1, so the edit is written and just the duplicate
    // insert is left.
    EXPECT_EQ(t.ds.ChangeCount(), 1);
    EXPECT_EQ(t.provider.FindRow(EmpRow(1, {}))->at(1).toString(), QStringLiteral("good"));
}

TEST_F(ChangeLog, ReconcileActionsCancelOrMergeTheRefusedRecord)
{
    InsertEmp(3, QStringLiteral("dup"));
    EditName(5, QStringLiteral("mine"));
    t.provider.UpdateRow(EmpRow(5, {}), EmpRow(5, QStringLiteral("theirs")));
    // The insert is cancelled, which removes the record from the dataset. The edit is merged,
    // which keeps the client's value and ends the pending change.
    t.ds.OnReconcileError = [](TClientDataSet *, EReconcileError &e, TUpdateKind, TReconcileAction &action) {
        action = e.ErrorCode() == ReconcileCode::DuplicateOnInsert ? raCancel : raMerge;
    };
    // Both refusals are counted although the handler settled them, so a result above 0 does not
    // mean that changes are still pending; ChangeCount tells that.
    EXPECT_EQ(t.ds.ApplyUpdates(-1), 2);
    EXPECT_EQ(t.ds.ChangeCount(), 0);
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 2, 3, 4, 5}));   // the refused insert is gone
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {5}));
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("mine"));   // merged: the client keeps its value
}

TEST_F(ChangeLog, ApplyPostsTheRecordBeingEdited)
{
    // The edit is left open on purpose, with no Post. Applying must post it first, or the typed
    // value would not be in the log and would be missed.
    t.ds.Edit();
    t.F("NAME")->SetAsString(QStringLiteral("typed"));
    EXPECT_EQ(t.ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(t.ds.State(), dsBrowse);
    EXPECT_EQ(t.provider.FindRow(EmpRow(1, {}))->at(1).toString(), QStringLiteral("typed"));
}

TEST(ClientDataSetStatus, UpdateStatusOfTheCurrentRecord)
{
    TEmpTable t(2);
    t.ds.Open();
    EXPECT_EQ(t.ds.UpdateStatus(), usUnmodified);
    t.ds.Edit();
    t.F("AGE")->SetAsInteger(70);
    t.ds.Post();
    EXPECT_EQ(t.ds.UpdateStatus(), usModified);
    t.ds.Insert();
    // A new record reports usInserted before it is posted as well as after. Applying the log turns
    // it into an unmodified one.
    EXPECT_EQ(t.ds.UpdateStatus(), usInserted);
    t.F("ID")->SetAsInteger(3);
    t.ds.Post();
    EXPECT_EQ(t.ds.UpdateStatus(), usInserted);
    t.ds.ApplyUpdates(-1);
    EXPECT_EQ(t.ds.UpdateStatus(), usUnmodified);
}

TEST(ClientDataSetStatus, AnOpenResultDoesNotSeeLaterChangesOfTheTable)
{
    // With packets of one record, only record 1 is loaded after the open. Record 3 is removed from
    // the table before it is fetched and must still arrive, since the cursor keeps the result as
    // it was at the open.
    TEmpTable t(3, 1);
    t.ds.Open();
    t.provider.RemoveRow(EmpRow(3, {}));
    t.ds.Last();
    EXPECT_EQ(t.ds.RecordCount(), 3);
    t.ds.Close();
    t.ds.Open();
    t.ds.Last();
    EXPECT_EQ(t.ds.RecordCount(), 2);
}

TEST(Params, CreateFindAndCopyValues)
{
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("AGE"), ptInput).Value = 30;
    params.CreateParam(ftString, QStringLiteral("NAME"), ptInput);
    EXPECT_EQ(params.Count(), 2);
    // Names match without regard to case, and the pointer leads to the stored parameter itself,
    // not to a copy.
    EXPECT_EQ(params.FindParam(QStringLiteral("age")), &params.Items(0));
    EXPECT_EQ(params.FindParam(QStringLiteral("CITY")), nullptr);
    try {
        params.ParamByName(QStringLiteral("CITY"));
        // Reached only if ParamByName returned. A missing name gives null from FindParam but an
        // exception from ParamByName.
        ADD_FAILURE();
    } catch (EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parameter 'CITY' not found"));
    }
    EXPECT_TRUE(params.ParamByName(QStringLiteral("NAME")).IsNull());

    // Values go to the same-named parameters only; a copy is independent of its source.
    TParams other;
    other.CreateParam(ftString, QStringLiteral("NAME"), ptInput).Value = QStringLiteral("王");
    other.CreateParam(ftString, QStringLiteral("CITY"), ptInput).Value = QStringLiteral("台北");
    // NAME takes its value from the other list, AGE has no counterpart there and stays 30, and
    // CITY is not added, so the count remains 2.
    params.AssignValues(other);
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(params.ParamByName(QStringLiteral("NAME")).AsString(), QStringLiteral("王"));
    EXPECT_EQ(params.ParamByName(QStringLiteral("AGE")).Value.toInt(), 30);
    TParams copy(params);
    copy.ParamByName(QStringLiteral("AGE")).Value = 31;
    EXPECT_EQ(params.ParamByName(QStringLiteral("AGE")).Value.toInt(), 30);
    const TProviderParams sent = params.ProviderParams();
    // The provider's list holds the parameters in the order they were created, so NAME is at index
    // 1.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].Name, QStringLiteral("NAME"));
    EXPECT_EQ(sent[1].Value.toString(), QStringLiteral("王"));
}

// How a cursor hands its records over: as lists it still shares, as lists of its own, value by value into
// the dataset's storage, or in the dataset's compact form. Every way must keep the same records and change log.
enum class TDelivery { Shared, Own, InPlace, Packed };

// Fetches a packet from the wrapped cursor as a list and passes it on row by row in the chosen
// way. It can also break off after a set number of rows, as a lost connection would.
class TDeliveringCursor : public IProviderCursor
{
public:
    // A negative failAfter means that delivery does not break off.
    TDeliveringCursor(std::unique_ptr<IProviderCursor> inner, TDelivery how, int failAfter)
        : FInner(std::move(inner)), FHow(how), FFailAfter(failAfter) {}
    const QList<TProviderField> &Fields() const override { return FInner->Fields(); }
    bool Fetch(int count, QList<TProviderRow> &rows) override { return FInner->Fetch(count, rows); }
    bool FetchInto(int count, IRowSink &sink) override
    {
        QList<TProviderRow> rows;
        const bool more = FInner->Fetch(count, rows);
        for (const TProviderRow &row : rows) {
            // Checked before the row is handed over, so exactly FFailAfter rows get through. With
            // 6 and packets of four, rows 1 to 4 and then 5 and 6 are delivered, and row 7 throws.
            if (FFailAfter >= 0 && FDelivered == FFailAfter)
                throw EDatabaseError(QStringLiteral("connection lost"));
            ++FDelivered;
            switch (FHow) {
            // Copying a Qt list copies a reference to its data, so this row still shares storage
            // with the provider's.
            case TDelivery::Shared: sink.Take(TProviderRow(row)); break;
            // Building the list from iterators copies the values into new storage, so nothing is
            // shared with the provider.
            case TDelivery::Own: sink.Take(TProviderRow(row.begin(), row.end())); break;
            case TDelivery::InPlace: {
                // The sink gives room for that many values and they are written straight into it,
                // one per column.
                QVariant *values = sink.Row(int(row.size()));
                for (qsizetype c = 0; c < row.size(); ++c)
                    values[c] = row[c];
                break;
            }
            case TDelivery::Packed: {
                // Null means that the sink takes no compact records. ADD_FAILURE does not leave
                // the function, so the return is needed before the pointer is used.
                TRowPacker *packer = sink.Packer();
                if (!packer) {
                    ADD_FAILURE() << "the client dataset keeps no compact records";
                    return false;
                }
                // The order matters: Begin with the number of values, then Value for each column
                // in turn, then TakePacked. Value returns false for a kind it cannot hold, which
                // ends the loop.
                packer->Begin(int(row.size()));
                bool packed = true;
                for (qsizetype c = 0; c < row.size() && packed; ++c)
                    packed = packer->Value(row[c]);
                EXPECT_TRUE(packed);
                sink.TakePacked(*packer);
                break;
            }
            }
        }
        return more;
    }

private:
    std::unique_ptr<IProviderCursor> FInner;
    TDelivery FHow;
    int FFailAfter;
    // Counts over the life of the cursor, not per packet, so a failure can be placed inside a
    // later packet.
    int FDelivered = 0;
};

class TDeliveringProvider : public IDataProvider
{
public:
    TDeliveringProvider(TMemoryProvider &inner, TDelivery how, int failAfter = -1)
        : FInner(inner), FHow(how), FFailAfter(failAfter) {}
    std::unique_ptr<IProviderCursor> Open(const QString &sql, const TProviderParams &params) override
    {
        // Each open gets a fresh wrapper, so the count of delivered rows starts again at 0.
        return std::make_unique<TDeliveringCursor>(FInner.Open(sql, params), FHow, FFailAfter);
    }
    int ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, int maxErrors,
                     QList<TReconcileError> &errors) override
    {
        return FInner.ApplyUpdates(fields, delta, maxErrors, errors);
    }
    QVariant DataRequest(const QVariant &data) override { return FInner.DataRequest(data); }

private:
    // Held by reference: the memory provider must outlive this one.
    TMemoryProvider &FInner;
    TDelivery FHow;
    int FFailAfter;
};

class Delivery : public testing::TestWithParam<TDelivery> {};

TEST_P(Delivery, RecordsKeepTheirValuesThroughEditsDeletesCancelAndApply)
{
    TEmpTable t(6, 4);
    TDeliveringProvider p(t.provider, GetParam());
    t.ds.SetProvider(&p);
    t.ds.Open();
    t.ds.Last();   // the second packet
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {5}));
    t.ds.Edit();
    t.F("NAME")->SetAsString(QStringLiteral("五"));
    // Clears the field to null, which the log later shows as an invalid value rather than 0.
    t.F("AGE")->Clear();
    t.ds.Post();
    // An edit changes the dataset's record, never the row the provider may still share with it.
    EXPECT_EQ(t.provider.FindRow(EmpRow(5, {}))->at(1).toString(), QStringLiteral("E5"));
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {2}));
    t.ds.Delete();
    t.ds.Insert();
    t.F("ID")->SetAsInteger(9);
    t.F("NAME")->SetAsString(QStringLiteral("九"));
    t.ds.Post();
    const QList<TRecordUpdate> d = t.ds.Delta();
    ASSERT_EQ(d.size(), 3);
    // The original must be the whole fetched row, unedited columns included, and not just the
    // changed ones. The fixture's ages are 20 plus the ID, hence 25 here and 22 for record 2.
    EXPECT_EQ(d[0].Original, EmpRow(5, QStringLiteral("E5"), 25));
    EXPECT_EQ(d[0].Current[1].toString(), QStringLiteral("五"));
    EXPECT_FALSE(d[0].Current[2].isValid());
    EXPECT_EQ(d[1].Original, EmpRow(2, QStringLiteral("E2"), 22));
    EXPECT_EQ(d[2].Current[0].toLongLong(), 9);

    t.ds.CancelUpdates();
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {5}));
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("E5"));
    EXPECT_EQ(t.F("AGE")->AsInteger(), 25);

    // The second half starts from a clean log and applies instead of cancelling, so both ways of
    // ending a change are run on records delivered the same way.
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {3}));
    t.ds.Edit();
    t.F("NAME")->SetAsString(QStringLiteral("三"));
    t.ds.Post();
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {6}));
    t.ds.Delete();
    EXPECT_EQ(t.ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(t.provider.FindRow(EmpRow(3, {}))->at(1).toString(), QStringLiteral("三"));
    EXPECT_EQ(t.provider.FindRow(EmpRow(6, {})), nullptr);
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 2, 3, 4, 5}));
    t.ds.Close();
    // Reopening reads the rows from the provider again, so the name of record 3 proves what was
    // written there and not what the dataset still held.
    t.ds.Open();
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {3}));
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("三"));
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {4}));
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("E4"));
}

TEST_P(Delivery, APacketThatFailsOnTheWayBringsNoneOfItsRecords)
{
    TEmpTable t(10, 4);
    TDeliveringProvider p(t.provider, GetParam(), 6);   // fails inside the second packet
    t.ds.SetProvider(&p);
    t.ds.Open();
    t.ds.MoveBy(3);
    // Rows 5 and 6 have already been handed over when row 7 throws. The dataset must drop both: it
    // keeps the 4 records of the first packet and its cursor stays on record 4.
    EXPECT_THROW(t.ds.Next(), EDatabaseError);
    EXPECT_EQ(t.ds.RecordCount(), 4);
    EXPECT_EQ(t.F("ID")->AsInteger(), 4);
    EXPECT_EQ(t.ds.ChangeCount(), 0);
}

TEST_P(Delivery, ManyRecordsReadBackAfterAReopen)
{
    // Enough records for the storage to grow through several blocks, the large ones included.
    const int count = 60000;
    TEmpTable t(0, 1000);
    for (int i = 1; i <= count; ++i)
        t.provider.AppendRow(EmpRow(i, QString::number(i), i % 70, i * 0.5));
    TDeliveringProvider p(t.provider, GetParam());
    t.ds.SetProvider(&p);
    // The second round fills the dataset again after a close, so storage left over from the first
    // must not show through.
    for (int round = 0; round < 2; ++round) {
        t.ds.Open();
        qint64 n = 0;
        // One flag for all records gives a single failure per round instead of one for each wrong
        // record.
        bool same = true;
        for (; !t.ds.Eof(); t.ds.Next()) {
            ++n;
            // IDs run from 1 without gaps, so the counter gives every expected value. Halves are
            // exact in a double, which makes the plain comparison of SALARY sound.
            same = same && t.F("ID")->AsInteger() == n && t.F("NAME")->AsString() == QString::number(n) &&
                   t.F("AGE")->AsInteger() == n % 70 && t.F("SALARY")->AsFloat() == n * 0.5;
        }
        EXPECT_EQ(n, count);
        EXPECT_TRUE(same) << "round " << round;
        t.ds.Close();
    }
}

TEST_P(Delivery, FilterLocateAndLookupReadTheRecordsTheyLookAt)
{
    TEmpTable t(8, 3);
    TDeliveringProvider p(t.provider, GetParam());
    t.ds.SetProvider(&p);
    // The filter reads other records while the cursor stands on one: the current record's values hold.
    t.ds.OnFilterRecord = [&t](TDataSet *, bool &accept) { accept = t.F("AGE")->AsInteger() % 2 == 0; };
    // The handler is set but filtering is still off, so the cursor stands on E1 although its age,
    // 21, is odd.
    t.ds.Open();
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("E1"));
    t.ds.SetFiltered(true);
    // Even ages belong to even IDs: 22, 24, 26 and 28. The cursor stood on a rejected record and
    // is moved to the first accepted one, E2.
    EXPECT_EQ(t.Ids(), QList<qint64>({2, 4, 6, 8}));
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("E2"));
    EXPECT_EQ(t.F("HIRED")->Value(), QVariant(QDate(2020, 1, 2)));
    t.ds.Next();
    EXPECT_EQ(t.F("ID")->AsInteger(), 4);
    EXPECT_EQ(t.F("NAME")->AsString(), QStringLiteral("E4"));
    // The index is zero-based and counts accepted records only, so 3 is the fourth of 2, 4, 6, 8.
    // Reading it leaves the cursor on record 4.
    EXPECT_EQ(t.ds.RecordValue(3, t.F("NAME")).toString(), QStringLiteral("E6"));
    t.ds.SetFiltered(false);
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("NAME"), {QStringLiteral("E7")}));
    EXPECT_EQ(t.F("ID")->AsInteger(), 7);
    // Values of one record read one after the other stay valid together.
    const QVariant &n7 = t.F("NAME")->Value();
    const QVariant &a7 = t.F("AGE")->Value();
    EXPECT_EQ(n7.toString(), QStringLiteral("E7"));
    EXPECT_EQ(a7.toLongLong(), 27);

    // A lookup field reads the records of another dataset where they are.
    TEmpTable other(8, 2);
    TDeliveringProvider q(other.provider, GetParam());
    other.ds.SetProvider(&q);
    other.ds.Open();
    auto *boss = new TField(&t.ds, ftString);
    // The dataset is closed while the field is set up and attached, then opened with the field in
    // place.
    t.ds.Close();
    boss->SetFieldName(QStringLiteral("BOSS"));
    boss->SetFieldKind(fkLookup);
    boss->SetLookupDataSet(&other.ds);
    // KeyFields names the column in this dataset and LookupKeyFields the one to search in the
    // other. For ID 5 the lookup finds record 5 there and returns its NAME, E5.
    boss->KeyFields = QStringLiteral("ID");
    boss->LookupKeyFields = QStringLiteral("ID");
    boss->LookupResultField = QStringLiteral("NAME");
    boss->SetDataSet(&t.ds);
    t.ds.Open();
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {5}));
    EXPECT_EQ(boss->AsString(), QStringLiteral("E5"));
}

INSTANTIATE_TEST_SUITE_P(Ways, Delivery,
                         testing::Values(TDelivery::Shared, TDelivery::Own, TDelivery::InPlace, TDelivery::Packed),
                         [](const testing::TestParamInfo<TDelivery> &i) {
                             switch (i.param) {
                             case TDelivery::Shared: return "Shared";
                             case TDelivery::Own: return "Own";
                             case TDelivery::InPlace: return "InPlace";
                             case TDelivery::Packed: return "Packed";
                             }
                             // Satisfies the return type for a value outside the four cases; a new
                             // delivery needs its own name above.
                             return "";
                         });

// Every kind of value the compact form holds reads back as the value that went in.
TEST(CompactRecord, EveryValueReadsBackAsItWent)
{
    // Picks the edges of each kind: the smallest and largest 64-bit integer, a text of 70000
    // characters, which 16 bits cannot count, and the first and last moment of a day. The byte
    // array is given its length because its first byte is zero and would otherwise end it.
    const QList<QVariant> values = {
        QVariant(),
        QVariant(qint64(0)),
        QVariant(qint64(-1)),
        QVariant(std::numeric_limits<qint64>::min()),
        QVariant(std::numeric_limits<qint64>::max()),
        QVariant(-0.25),
        QVariant(1e300),
        QVariant(true),
        QVariant(false),
        QVariant(QString(QLatin1String(""))),
        QVariant(QStringLiteral("王小明 ABC")),
        QVariant(QString(70000, QLatin1Char('x'))),
        QVariant(QByteArray()),
        QVariant(QByteArray("\0\1\2", 3)),
        QVariant(QDate(1, 1, 1)),
        QVariant(QDate(2026, 2, 28)),
        QVariant(QTime(0, 0)),
        QVariant(QTime(23, 59, 59, 999)),
    };
    // Records stay where they were made while more follow, one of them too long for the block it began in.
    TRowPacker packer(16);
    std::vector<const char *> rows;
    for (int round = 0; round < 3; ++round) {
        // The same values are packed three times and read back only after the last round, so a
        // record that moved or was overwritten by a later one would show.
        packer.Begin(int(values.size()));
        for (const QVariant &v : values)
            ASSERT_TRUE(packer.Value(v)) << v.typeName();
        EXPECT_EQ(packer.Written(), values.size());
        const char *start = packer.Finish();
        // Each record must start on an 8-byte boundary, whatever the length of the one before it.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % 8, 0u);
        // Finish returns the start of the record with its header, while TRowRef::Packed wants the
        // values behind it.
        rows.push_back(start + packer.HeaderSize());
    }
    for (const char *row : rows) {
        const TRowRef ref = TRowRef::Packed(row, values.size());
        ASSERT_EQ(ref.size(), values.size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            // The type is compared on its own because QVariant can call values of different
            // numeric types equal, such as true and 1.
            EXPECT_EQ(ref[i].typeId(), values[i].typeId()) << i;
            EXPECT_EQ(ref[i], values[i]) << i;
            EXPECT_EQ(ref[i].isNull(), values[i].isNull()) << i;
        }
        EXPECT_EQ(ref.ToRow(), TProviderRow(values));
    }
    // What the compact form does not hold is refused, and the record is then kept as values.
    packer.Begin(1);
    // An invalid QVariant can be packed, but a null string or date with its type cannot. A refused
    // value adds nothing to the record, so Written is still 0 after three attempts.
    EXPECT_FALSE(packer.Value(QVariant(QDateTime(QDate(2026, 2, 28), QTime(1, 2)))));
    EXPECT_FALSE(packer.Value(QVariant(QString())));
    EXPECT_FALSE(packer.Value(QVariant(QDate())));
    EXPECT_EQ(packer.Written(), 0);
}

// A provider that takes the change log only as a list, as a server's does, and keeps what it was sent.
class TListProvider : public IDataProvider
{
public:
    explicit TListProvider(TMemoryProvider &inner) : FInner(inner) {}
    std::unique_ptr<IProviderCursor> Open(const QString &sql, const TProviderParams &params) override
    {
        return FInner.Open(sql, params);
    }
    int ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, int maxErrors,
                     QList<TReconcileError> &errors) override
    {
        // Appends before forwarding, so the list is kept even for refused changes, and it grows
        // over several calls.
        Received.append(delta);
        return FInner.ApplyUpdates(fields, delta, maxErrors, errors);
    }
    QVariant DataRequest(const QVariant &data) override { return FInner.DataRequest(data); }
    QList<TRecordUpdate> Received;

private:
    TMemoryProvider &FInner;
};

// The memory provider reads the client's change log in place, or takes it as a list from a provider in
// between: the table, its key checks and the undo past an error limit are the same either way.
class ApplyWays : public testing::TestWithParam<bool> {};

TEST_P(ApplyWays, TheTableItsKeyChecksAndTheUndoAreTheSame)
{
    const bool asList = GetParam();
    TEmpTable t(5);
    TListProvider list(t.provider);
    // When this is skipped, the dataset stays connected to the memory provider the fixture gave
    // it.
    if (asList)
        t.ds.SetProvider(&list);
    t.ds.Open();
    auto insert = [&](qint64 id, const QString &name) {
        t.ds.Insert();
        t.F("ID")->SetAsInteger(id);
        t.F("NAME")->SetAsString(name);
        t.ds.Post();
    };
    // Passing the same ID twice changes the name alone; a different newId changes the key as well.
    auto edit = [&](qint64 id, qint64 newId, const QString &name) {
        ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {id}));
        t.ds.Edit();
        t.F("ID")->SetAsInteger(newId);
        t.F("NAME")->SetAsString(name);
        t.ds.Post();
    };
    // Reads the server's table, not the dataset. A missing row gives "(none)", so several rows can
    // be compared in one list.
    auto nameIn = [&](qint64 id) {
        const TProviderRow *row = t.provider.FindRow(EmpRow(id, {}));
        return row ? row->at(1).toString() : QStringLiteral("(none)");
    };
    insert(9, QStringLiteral("九"));
    insert(8, QStringLiteral("八"));
    edit(2, 7, QStringLiteral("七"));   // the key changes too
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {4}));
    t.ds.Delete();
    // Taken before applying, because a successful apply empties the log.
    const QList<TRecordUpdate> sent = t.ds.Delta();
    EXPECT_EQ(t.ds.ApplyUpdates(-1), 0);
    if (asList) {
        // The list made from the log is the log as Delta shows it.
        ASSERT_EQ(list.Received.size(), sent.size());
        for (qsizetype i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(list.Received[i].Kind, sent[i].Kind);
            EXPECT_EQ(list.Received[i].Original, sent[i].Original);
            EXPECT_EQ(list.Received[i].Current, sent[i].Current);
        }
    }
    // Two inserts and one delete on five rows give 6. The edit moved row 2 to key 7, so key 2 must
    // no longer be found.
    EXPECT_EQ(t.provider.RowCount(), 6);
    EXPECT_EQ(QStringList({nameIn(9), nameIn(8), nameIn(7), nameIn(2), nameIn(4)}),
              QStringList({"九", "八", "七", "(none)", "(none)"}));

    // Applied rows are ordinary rows of the table: a reopen reads them, another user changes them.
    t.ds.Close();
    t.ds.Open();
    // The edited row keeps its place under its new key, and inserted rows are appended in log
    // order, 9 before 8, wherever they stood in the dataset.
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 7, 3, 5, 9, 8}));
    // Done after the reopen, so the client still holds the old name of record 9 and its edit below
    // no longer matches the table.
    ASSERT_TRUE(t.provider.UpdateRow(EmpRow(9, {}), EmpRow(9, QStringLiteral("另"))));
    QList<int> codes;
    t.ds.OnReconcileError = [&](TClientDataSet *, EReconcileError &e, TUpdateKind, TReconcileAction &) {
        codes << e.ErrorCode();
    };
    insert(8, QStringLiteral("dup"));
    edit(9, 9, QStringLiteral("mine"));
    edit(1, 7, QStringLiteral("dup"));
    // Each of the three changes is refused for its own reason: key 8 exists, row 9 has changed,
    // and key 7 is taken. The codes come in log order, and the table keeps its values.
    EXPECT_EQ(t.ds.ApplyUpdates(-1), 3);
    EXPECT_EQ(codes, QList<int>({ReconcileCode::DuplicateOnInsert, ReconcileCode::ChangedMeanwhile,
                                 ReconcileCode::DuplicateOnUpdate}));
    EXPECT_EQ(QStringList({nameIn(8), nameIn(9), nameIn(7), nameIn(1)}), QStringList({"八", "另", "七", "E1"}));
    // Clears the three refused changes, so that the next batch holds just the four made below.
    t.ds.CancelUpdates();

    // Past the error limit every change written is undone, to applied rows as well.
    edit(7, 7, QStringLiteral("x"));
    ASSERT_TRUE(t.ds.Locate(QStringLiteral("ID"), {8}));
    t.ds.Delete();
    insert(10, QStringLiteral("十"));
    // The refusal is last in the log, behind an edit, a delete and an insert. All three have to be
    // rolled back, not merely left out.
    insert(3, QStringLiteral("dup"));
    EXPECT_EQ(t.ds.ApplyUpdates(0), 1);
    EXPECT_EQ(t.ds.ChangeCount(), 4);
    EXPECT_EQ(t.provider.RowCount(), 6);
    EXPECT_EQ(QStringList({nameIn(7), nameIn(8), nameIn(10)}), QStringList({"七", "八", "(none)"}));
    t.ds.Close();
    t.ds.Open();
    // The order is checked as well as the content: undoing the delete must put row 8 back in its
    // old place.
    EXPECT_EQ(t.Ids(), QList<qint64>({1, 7, 3, 5, 9, 8}));
}

INSTANTIATE_TEST_SUITE_P(Provider, ApplyWays, testing::Values(false, true),
                         [](const auto &i) { return std::string(i.param ? "AsList" : "InPlace"); });
