#pragma once
// A small employee table behind an in-memory provider, and a recorder of dataset, data source and link events.

#include <common/printers.h>

#include <data/clientdataset.h>
#include <data/datasource.h>
#include <data/memprovider.h>

#include <QStringList>

#include <memory>

inline QList<TProviderField> EmpFields()
{
    return {
        {QStringLiteral("ID"), ftInteger, 0, true, true, false},
        {QStringLiteral("NAME"), ftString, 20, false, false, false},
        {QStringLiteral("AGE"), ftInteger, 0, false, false, false},
        {QStringLiteral("SALARY"), ftFloat, 0, false, false, false},
        {QStringLiteral("HIRED"), ftDate, 0, false, false, false},
    };
}

inline TProviderRow EmpRow(qint64 id, const QString &name, qint64 age = 30, double salary = 1000.5,
                           QDate hired = QDate(2020, 1, 2))
{
    return {QVariant(id), QVariant(name), QVariant(age), QVariant(salary), QVariant(hired)};
}

// count employees with ids 1..count, named E1, E2, ...
struct TEmpTable {
    explicit TEmpTable(int count, int packet = -1)
    {
        provider.SetFields(EmpFields());
        for (int i = 1; i <= count; ++i)
            provider.AppendRow(EmpRow(i, QStringLiteral("E%1").arg(i), 20 + i));
        ds.SetProvider(&provider);
        ds.SetPacketRecords(packet);
    }
    // The ids of the records the dataset shows, in order; the cursor ends where it was.
    QList<qint64> Ids()
    {
        QList<qint64> ids;
        const int at = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.append(ds.FieldByName(QStringLiteral("ID"))->AsInteger());
        ds.First();
        ds.MoveBy(at - 1);
        return ids;
    }
    TField *F(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }

    TMemoryProvider provider;
    TClientDataSet ds;
};

// A link that writes what it is told into a shared log.
class TRecordingLink : public TDataLink
{
public:
    explicit TRecordingLink(QStringList &log) : FLog(log) {}

protected:
    void ActiveChanged() override { FLog << QStringLiteral("link.Active=%1").arg(Active()); }
    void DataSetChanged() override { FLog << QStringLiteral("link.DataSetChanged"); }
    void EditingChanged() override { FLog << QStringLiteral("link.Editing=%1").arg(Editing()); }
    void RecordChanged(TField *f) override { FLog << QStringLiteral("link.RecordChanged(%1)").arg(f ? f->FieldName() : QString()); }
    void UpdateData() override { FLog << QStringLiteral("link.UpdateData"); }

private:
    QStringList &FLog;
};

// Every before and after event of a dataset, the new-record event and the data source's state changes.
inline void RecordEvents(TDataSet &ds, TDataSource &source, QStringList &log)
{
    auto on = [&log](const char *name) { return [&log, name](TDataSet *) { log << QString::fromLatin1(name); }; };
    ds.BeforeOpen = on("BeforeOpen");
    ds.AfterOpen = on("AfterOpen");
    ds.BeforeClose = on("BeforeClose");
    ds.AfterClose = on("AfterClose");
    ds.BeforeInsert = on("BeforeInsert");
    ds.AfterInsert = on("AfterInsert");
    ds.BeforeEdit = on("BeforeEdit");
    ds.AfterEdit = on("AfterEdit");
    ds.BeforePost = on("BeforePost");
    ds.AfterPost = on("AfterPost");
    ds.BeforeCancel = on("BeforeCancel");
    ds.AfterCancel = on("AfterCancel");
    ds.BeforeDelete = on("BeforeDelete");
    ds.AfterDelete = on("AfterDelete");
    ds.BeforeScroll = on("BeforeScroll");
    ds.AfterScroll = on("AfterScroll");
    ds.OnNewRecord = on("OnNewRecord");
    source.OnStateChange = [&log](QObject *s) {
        log << QStringLiteral("source.State=%1").arg(int(static_cast<TDataSource *>(s)->State()));
    };
}
