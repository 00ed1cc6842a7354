/*
 * Moves applications between TApplyRecord and the intake tables through a TServerSession. The
 * constructor ensures the tables and builds two field lists; MasterRow and ItemRows give their
 * values in the same order, and a save pairs them by position. A caller reserves a number first,
 * then hands it with the application to Import or ImportAll, which sends one transaction per
 * application and turns the results into outcomes. Reading goes through Select: Export gives it a
 * bound number, Find a condition text written with the help of an in-memory form.
 */
#include "intakestore.h"

#include <data/clientdataset.h>
#include <data/memprovider.h>

#include <QHash>

#include <algorithm>

namespace {

// The stored form of an answer: MasterRow writes these words and FromMasterRow compares with them.
// If one is changed, rows already stored with the old word read back as unanswered.
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
const QString kItemsMember = QStringLiteral("REPORT_DATA");

QList<TProviderRow> fetchAll(IProviderCursor &c)
{
    QList<TProviderRow> rows;
    while (c.Fetch(256, rows)) {
    }
    return rows;
}

// The one-line form of a server's message, for a report line (no line break, no tab).
QString oneLine(const QString &text) { return text.simplified(); }

// A key error on the application's own row means the intake number is taken. The same error on a
// test item's row says nothing of the kind, so there the server's text is passed on.
QString refusal(const TReconcileError &e, qint64 no, bool master)
{
    if (master && e.ErrorCode == kErrKeyOnInsert)
        return QStringLiteral("受理編號 %1 已被使用，未匯入").arg(no);
    return oneLine(e.Message);
}

// A value the servers cannot keep as it is: PostgreSQL's text ends at a NUL.
void checkStorable(const QString &value, const QString &key)
{
    if (value.contains(QChar(0)))
        throw EIntakeRefused(QStringLiteral("%1 含有無法儲存的字元 NUL").arg(key));
}

// With alias "m." the list begins "m.INTAKE_NO, m.INTAKE_DATE". FromMasterRow reads the result by
// position, so the order must stay that of IntakeColumns().
QString columnList(const QString &alias)
{
    QStringList names;
    for (const TIntakeColumn &c : IntakeColumns())
        names << alias + c.Name;
    return names.join(QStringLiteral(", "));
}

} // namespace

TIntakeStore::TIntakeStore(TServerSession &Session) : FSession(Session), FDialect(IntakeDialect(Session))
{
    // Done before any other use of the session, so the methods below can count on the tables and
    // the numbering.
    EnsureIntakeTables(FSession);
    for (const TIntakeColumn &c : IntakeColumns()) {
        TProviderField f;
        f.Name = c.Name;
        f.DataType = c.Name == kIntakeNoColumn ? ftLargeint : c.Name == kIntakeDateColumn ? ftDate : ftString;
        f.InKey = c.Name == kIntakeNoColumn;
        FMasterFields << f;
    }
    for (const QString &name : IntakeItemColumns()) {
        TProviderField f;
        f.Name = name;
        f.DataType = name == kIntakeNoColumn ? ftLargeint : name == kItemNoColumn ? ftInteger : ftString;
        f.InKey = name == kIntakeNoColumn || name == kItemNoColumn;
        FItemFields << f;
    }
}

// Draws the numbers outside any import, so a later refusal does not give them back. A Count of
// zero or less yields an empty list without asking the server.
QList<qint64> TIntakeStore::ReserveNumbers(int Count)
{
    if (Count <= 0)
        return {};
    QList<qint64> numbers;
    const TProviderParams params{{QStringLiteral("N"), qint64(Count)}};
    // The sequence is advanced once per generated row. Another desk may draw in between, so the
    // numbers need not be consecutive.
    if (FDialect == idPostgreSQL) {
        auto c = FSession.GetProvider(QString())->Open(
            QStringLiteral("SELECT nextval('%1') FROM generate_series(1, CAST(:N AS INTEGER))").arg(kIntakeSequence), params);
        for (const TProviderRow &r : fetchAll(*c))
            numbers << r.value(0).toLongLong();
    } else {
        // One statement in its own transaction: the file's write lock makes the step atomic between programs.
        auto c = FSession.GetProvider(QString())->Open(
            QStringLiteral("UPDATE %1 SET LAST_NO = LAST_NO + :N WHERE NAME = '%2' RETURNING LAST_NO").arg(kIntakeCounterTable, kIntakeNoColumn),
            params);
        const QList<TProviderRow> rows = fetchAll(*c);
        c.reset();
        if (rows.size() != 1)
            throw ERemoteError(QStringLiteral("受理編號計數器 %1 不存在").arg(kIntakeCounterTable));
        // The update returns the last number of the block: with LAST_NO at 7 and Count 3 it
        // returns 10, and the block is 8, 9, 10.
        const qint64 last = rows[0].value(0).toLongLong();
        for (qint64 n = last - Count + 1; n <= last; ++n)
            numbers << n;
    }
    // A short answer is an error here, which lets ReserveNumber take the first element without a
    // check.
    if (numbers.size() != Count)
        throw ERemoteError(QStringLiteral("伺服器未給出受理編號"));
    // The SELECT on the sequence has no ORDER BY, so the promised ascending order is made here.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The lines "a" and "" become "a", CR LF, CR LF. An empty list becomes an empty text, while a
// single empty line becomes one CR LF, so the two stay distinct.
QString TIntakeStore::LinesColumnText(const QStringList &Lines)
{
    QString text;
    for (const QString &line : Lines)
        text += line + QLatin1String("\r\n");
    return text;
}

// Builds one value per entry of IntakeColumns(), in that order. Throws EIntakeRefused at the first
// value that cannot be stored, before anything is sent.
TProviderRow TIntakeStore::MasterRow(const TApplyRecord &Application, qint64 IntakeNo, const QDate &IntakeDate)
{
    TProviderRow row;
    row.reserve(IntakeColumns().size());
    for (const TIntakeColumn &c : IntakeColumns()) {
        // The two columns without a record field are the number and the date, told apart by name.
        if (!c.Field) {
            row << (c.Name == kIntakeNoColumn ? QVariant(IntakeNo) : QVariant(IntakeDate));
        } else if (c.Field->TextMember) {
            const QString &v = Application.*c.Field->TextMember;
            checkStorable(v, c.Name);
            // A null string is replaced by an empty one, so both kinds of blank text are handed
            // over as the same value.
            row << QVariant(v.isNull() ? QString(QLatin1String("")) : v);
        } else if (c.Field->LinesMember) {
            const QStringList &lines = Application.*c.Field->LinesMember;
            for (const QString &l : lines) {
                checkStorable(l, c.Name);
                // CR LF separates the lines of the stored text, so a break inside a line could not
                // be told from the end of a line.
                if (l.contains(QLatin1Char('\r')) || l.contains(QLatin1Char('\n')))
                    throw EIntakeRefused(QStringLiteral("%1 的一行含有換行").arg(c.Name));
            }
            row << QVariant(LinesColumnText(lines));
        } else {
            const TYesNoAnswer a = Application.*c.Field->AnswerMember;
            // An unanswered question becomes an invalid QVariant, the null value, rather than a
            // third word.
            row << (a == ynYes ? QVariant(kYes) : a == ynNo ? QVariant(kNo) : QVariant());
        }
    }
    return row;
}

void TIntakeStore::FromMasterRow(const TProviderRow &Row, TIntakeEntry &Entry)
{
    // Starts from a fresh record, so no field or test item of an earlier use of Entry remains. The
    // test items are not part of this row; Select adds them.
    Entry.Application = TApplyRecord();
    const QList<TIntakeColumn> &cols = IntakeColumns();
    for (qsizetype i = 0; i < cols.size() && i < Row.size(); ++i) {
        const TIntakeColumn &c = cols[i];
        const QVariant &v = Row[i];
        if (!c.Field) {
            if (c.Name == kIntakeNoColumn)
                Entry.IntakeNo = v.toLongLong();
            else
                Entry.IntakeDate = v.toDate();
        } else if (c.Field->TextMember) {
            Entry.Application.*c.Field->TextMember = v.toString();
        } else if (c.Field->LinesMember) {
            Entry.Application.*c.Field->LinesMember = TextToLines(v.toString());
        } else {
            const QString t = v.toString();
            // Null and any text other than the two stored words read as unanswered.
            Entry.Application.*c.Field->AnswerMember = t == kYes ? ynYes : t == kNo ? ynNo : ynUnanswered;
        }
    }
}

// ITEM_NO is the item's position counted from 0, so reading by ITEM_NO restores the list's order.
// The same index names the item in a refusal, R_ID0 for the first.
QList<TProviderRow> TIntakeStore::ItemRows(const TApplyRecord &Application, qint64 IntakeNo)
{
    QList<TProviderRow> rows;
    rows.reserve(Application.TestItems.size());
    for (qsizetype i = 0; i < Application.TestItems.size(); ++i) {
        const TTestItem &t = Application.TestItems[i];
        checkStorable(t.R_ID, QStringLiteral("R_ID%1").arg(i));
        checkStorable(t.R_NAME, QStringLiteral("R_NAME%1").arg(i));
        rows.append({QVariant(IntakeNo), QVariant(qint64(i)), QVariant(t.R_ID.isNull() ? QString(QLatin1String("")) : t.R_ID),
                     QVariant(t.R_NAME.isNull() ? QString(QLatin1String("")) : t.R_NAME)});
    }
    return rows;
}

// Sends a batch of one and turns its outcome into an exception. The outcome starts as Failed, so
// an application for which no result came back raises as well.
void TIntakeStore::Import(const TApplyRecord &Application, qint64 IntakeNo, const QDate &IntakeDate)
{
    QList<TIntakeImport> one{{Application, IntakeNo}};
    ImportAll(one, IntakeDate);
    const TIntakeImport &r = one.constFirst();
    if (r.Outcome == TIntakeImport::Refused)
        throw EIntakeRefused(r.Message);
    if (r.Outcome == TIntakeImport::Failed || r.Outcome == TIntakeImport::Unknown)
        throw ERemoteError(r.Message);
}

void TIntakeStore::ImportAll(QList<TIntakeImport> &Imports, const QDate &IntakeDate)
{
    // The application before its items, in one transaction; a refusal is the whole application's.
    QList<QList<TTableChanges>> saves;
    // Links each save to its place in Imports. If the second of three applications is refused for
    // its values, sent holds 0 and 2, and results[1] belongs to Imports[2].
    QList<qsizetype> sent;
    for (qsizetype i = 0; i < Imports.size(); ++i) {
        TIntakeImport &im = Imports[i];
        // The rows are built before the save is appended, so an application refused here leaves
        // nothing in the batch, and the others still go out.
        try {
            QList<TRecordUpdate> items;
            for (const TProviderRow &row : ItemRows(im.Application, im.IntakeNo))
                items.append({ukInsert, {}, row});
            saves.append({{kIntakeTable, FMasterFields, {{ukInsert, {}, MasterRow(im.Application, im.IntakeNo, IntakeDate)}}},
                          {kIntakeItemTable, FItemFields, std::move(items)}});
            sent.append(i);
        } catch (const EIntakeRefused &e) {
            im.Outcome = TIntakeImport::Refused;
            im.Message = e.Message();
        }
    }
    const QList<TSaveResult> results = FSession.ApplyTransactions(saves);
    // An application beyond the end of the results keeps the outcome it came with, which is Failed
    // by default.
    for (qsizetype k = 0; k < sent.size() && k < results.size(); ++k) {
        TIntakeImport &im = Imports[sent[k]];
        const TSaveResult &r = results[k];
        switch (r.Kind) {
        case srDone: im.Outcome = TIntakeImport::Imported; break;
        case srRefused:
            im.Outcome = TIntakeImport::Refused;
            // Table 0 is the application table, because it stands first in each save built above.
            // A refused result must name at least one refused record.
            im.Message = refusal(r.Refused.constFirst().Error, im.IntakeNo, r.Refused.constFirst().Table == 0);
            break;
        case srFailed: im.Outcome = TIntakeImport::Failed; im.Message = r.Message; break;
        case srUnknown: im.Outcome = TIntakeImport::Unknown; im.Message = r.Message; break;
        }
    }
}

// Reads the applications, then their items in a second statement with the same Where and Params,
// and joins them in memory by number. Where follows "WHERE 1 = 1", so it must be empty or begin
// with its own " AND", and its columns carry the alias m.
QList<TIntakeEntry> TIntakeStore::Select(const QString &Where, const TProviderParams &Params)
{
    IDataProvider *p = FSession.GetProvider(QString());
    QList<TIntakeEntry> entries;
    QHash<qint64, qsizetype> at;
    {
        // The inner block ends this cursor before the one for the items is opened.
        auto c = p->Open(QStringLiteral("SELECT %1 FROM %2 m WHERE 1 = 1%3 ORDER BY m.%4")
                             .arg(columnList(QStringLiteral("m.")), kIntakeTable, Where, kIntakeNoColumn),
                         Params);
        for (const TProviderRow &r : fetchAll(*c)) {
            TIntakeEntry e;
            FromMasterRow(r, e);
            at.insert(e.IntakeNo, entries.size());
            entries.append(std::move(e));
        }
    }
    if (entries.isEmpty())
        return entries;
    // The join to m is there so that the conditions on the application also pick the items.
    auto c = p->Open(QStringLiteral("SELECT d.%1, d.R_ID, d.R_NAME FROM %2 d JOIN %3 m ON m.%1 = d.%1 WHERE 1 = 1%4 ORDER BY d.%1, d.%5")
                         .arg(kIntakeNoColumn, kIntakeItemTable, kIntakeTable, Where, kItemNoColumn),
                     Params);
    for (const TProviderRow &r : fetchAll(*c)) {
        const auto it = at.constFind(r.value(0).toLongLong());
        if (it != at.cend())   // a master imported between the two reads is not among the answers
            entries[*it].Application.TestItems.append({r.value(1).toString(), r.value(2).toString()});
    }
    return entries;
}

// The number is the table's primary key, so at most one application is found. Entry is left
// untouched when there is none.
bool TIntakeStore::Export(qint64 IntakeNo, TIntakeEntry &Entry)
{
    const QList<TIntakeEntry> found =
        Select(QStringLiteral(" AND m.%1 = :NO").arg(kIntakeNoColumn), {{QStringLiteral("NO"), QVariant(IntakeNo)}});
    if (found.isEmpty())
        return false;
    Entry = found.constFirst();
    return true;
}

bool TIntakeStore::IsQueryKey(const QString &Key)
{
    for (const TIntakeColumn &c : IntakeColumns())
        if (c.Name == Key)
            return true;
    return false;
}

// Each condition is written by its script from a field that briefly holds the typed text. An empty
// list gives an empty text, with which Find returns all applications.
QString TIntakeStore::FindConditions(const QList<TIntakeCondition> &Conditions) const
{
    // The blank query record of the form: one field per column, holding what was typed; the builder writes
    // each field's condition from its value alone.
    TMemoryProvider blank(FMasterFields);
    TClientDataSet form;
    form.SetProvider(&blank);
    form.Open();
    form.Append();
    QString where;
    for (const TIntakeCondition &c : Conditions) {
        // The key goes into the statement as a column name, so one that is not in IntakeColumns()
        // stops here.
        if (!IsQueryKey(c.Key))
            throw EIntakeRefused(c.Key == kItemsMember ? QStringLiteral("測試項目 %1 不是查詢欄位").arg(c.Key)
                                                        : QStringLiteral("沒有欄位 %1").arg(c.Key));
        TField *f = form.FieldByName(c.Key);
        // The origin gives the column its alias m, which both statements of Select know.
        f->SetOrigin(QStringLiteral("m.") + c.Key);
        f->SetAsString(c.Text);
        where += c.Script.GetFieldCondition(f);
        // Emptied for the next condition, which may use the same field again, as a date range does
        // with INTAKE_DATE.
        f->Clear();
    }
    // The form's record served to hold values and is dropped without being posted.
    form.Cancel();
    // The first condition's join has nothing before it to join: the conditions go in brackets after the rest.
    for (const TSQLOperation op : {soAND, soOR}) {
        const QString join = SQLOperationText(op);
        // Two conditions joined by OR, "OR A OR B", become " AND (A OR B)". Left as they were, "1
        // = 1 OR A OR B" would be true for each application.
        if (where.startsWith(join))
            return QStringLiteral(" AND (") + where.mid(join.size()) + QLatin1Char(')');
    }
    return where;
}

QList<TIntakeEntry> TIntakeStore::Find(const QList<TIntakeCondition> &Conditions)
{
    return Select(FindConditions(Conditions), {});
}
