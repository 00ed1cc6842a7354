/*
 * Runs the intake window, in which applications are typed, queried, imported from exchange files,
 * printed and exported. coreIntake holds the applications and coreItems the test items of the
 * current one; both use Conn, and the edits are bound to them by column name. The constructor
 * builds these objects, and FormCreate then opens the data once the tables are ensured. An import
 * goes through the two cores, or through TIntakeStore when the items' key is checked at once.
 * Printing and exporting read the stored application again through TIntakeStore.
 */
#include "fmintake.h"
#include "intaketexts.h"

#include <intake/intakeplace.h>
#include <intake/intakestore.h>

#include <app/record/applyfile.h>
#include <app/report/applyprint.h>
#include <controls/ctrlgrid.h>
#include <controls/dateedit.h>
#include <controls/dbedits.h>
#include <controls/labels.h>
#include <frame/exceptions.h>
#include <navigator/speedbutton.h>
#include <remote/connection.h>
#include <remote/hrcore.h>

#include <QDate>
#include <QFileInfo>

namespace {

// A name for the result set alone; the table has no such column.
const QString kDateToColumn = QStringLiteral("INTAKE_DATE_TO");

// Where the fields go on the client panel: three columns of a label and an edit.
constexpr int kColumns = 3;
constexpr int kColumnWidth = 440;
constexpr int kLabelWidth = 172;   // the longest caption, "付款公司統一編號", whole
constexpr int kRowHeight = 30;
constexpr int kEditHeight = 26;

QString fileNameOf(const QString &path) { return QFileInfo(path).fileName(); }

// The one-line form of a message for the list of refused files.
QString oneLine(QString text)
{
    // The pair goes first, so CR LF becomes one blank and no CR is left behind.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

TfmIntake::TfmIntake(QWidget *parent) : TfmBase(parent)
{
    setWindowTitle(IntakeText::Title());
    resize(1340, 760);   // the size when the window is not maximised
    // The order counts: the edits and the item grid are bound to the cores, so the cores are made
    // first, and the control looked up for NAV below is made in CreateFields.
    CreateCores();
    CreateFields();
    CreateItemGrid();
    CreateButtons();
    // The whole bar; copying a record would copy its intake number, so it stays off.
    NAV->SetVisibleButtons({tbbAdd, tbbModify, tbbDelete, tbbOK, tbbEnterQuery, tbbExecQuery, tbbPrior, tbbNext, tbbFirst,
                            tbbLast, tbbCancel, tbbClose});
    NAV->SetCore(coreIntake);
    NAV->SetActiveControl(FieldControl(QStringLiteral("APPLNAME_CHI")));
}

TfmIntake::~TfmIntake() = default;

void TfmIntake::CreateCores()
{
    Conn = new THMIDASConnection(this);
    Conn->setObjectName(QStringLiteral("Conn"));
    // No computer and no listed server: the intake's own embedded file, which kdxtool shares.
    Conn->Opener = OpenIntakeSession;

    USER = new TIntakeUSER(this);
    USER->setObjectName(QStringLiteral("USER"));

    coreIntake = new THrCore(this);
    coreIntake->setObjectName(QStringLiteral("coreIntake"));
    coreIntake->SetRemoteServer(Conn);
    coreIntake->SetProviderName(kIntakeTable);
    // The end of the date range is the intake date once more, under a name of its own for its edit.
    coreIntake->SetSQL({QStringLiteral("SELECT m.*, m.%1 AS %2 FROM %3 m ORDER BY m.%4")
                            .arg(kIntakeDateColumn, kDateToColumn, kIntakeTable, kIntakeNoColumn)});

    coreItems = new THrCore(this);
    coreItems->setObjectName(QStringLiteral("coreItems"));
    coreItems->SetRemoteServer(Conn);
    coreItems->SetProviderName(kIntakeItemTable);
    coreItems->SetPacketRecords(-1);
    // Matches nothing: the items come from the link to the current application, set up in the next
    // lines.
    coreItems->SetSQL({QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(kIntakeItemTable)});
    coreItems->SetMaster(coreIntake);
    coreItems->SetMasterFields(kIntakeNoColumn);
    coreItems->SetLinkFields(kIntakeNoColumn);
    // The link's statement keeps its order however often it is written again.
    coreItems->OnResyncLink = [](THCustomCore *, QString &extra) { extra = QStringLiteral("ORDER BY ") + kItemNoColumn; };

    coreIntake->SetUSERMan(USER);
    coreItems->SetUSERMan(USER);

    // The items follow the master record wherever it moves.
    auto follow = [this](TDataSet *) {
        // Skipped while a query is typed, since the record then holds search values and not a
        // stored application whose items could be read.
        if (coreItems->Master() == coreIntake && coreIntake->DataSet()->Active() && coreIntake->CoreState() != cstQuery)
            coreItems->ResyncLink(coreIntake);
    };
    coreIntake->SetAfterScroll(follow);
    coreIntake->SetAfterOpen([this, follow](TDataSet *ds) {
        // The range's end is only typed for a query: it is no column of the table, and no record needs it.
        if (TField *to = ds->FindField(kDateToColumn)) {
            // A condition typed into this edit is to name the real column; PostgreSQL does not
            // accept a result column's alias in a WHERE.
            to->SetOrigin(QStringLiteral("m.") + kIntakeDateColumn);
            to->SetRequired(false);
        }
        // Every opening makes the fields anew: the sampling date takes its edit's mask again.
        edSampDate->Loaded();
        // The first record after an opening needs its items too, not just a later move.
        follow(ds);
    });
    // An application typed at the desk gets its number when it is saved (not while a query is typed).
    coreIntake->SetBeforePost([this](TDataSet *ds) {
        // Changing a stored application keeps its number and date.
        if (ds->State() != dsInsert || coreIntake->CoreState() == cstQuery)
            return;
        TField *no = ds->FieldByName(kIntakeNoColumn);
        // Filled just when empty: an import reserves its number beforehand and puts it into the
        // record, and that number must stay. If the save fails later, the number drawn here
        // remains a gap.
        if (no->IsNull())
            no->SetAsInteger(TIntakeStore(Session()).ReserveNumber());
        TField *date = ds->FieldByName(kIntakeDateColumn);
        if (date->IsNull())
            date->SetAsVariant(QDate::currentDate());
    });
}

// Makes a label and an edit side by side within box: the first labelWidth pixels are the label's,
// less a gap of 6, and the rest is the edit's. The edit is also entered in FControls under its
// column name.
THDBEdit *TfmIntake::AddEdit(QWidget *parent, const QString &key, const QString &label, QRect box, int labelWidth)
{
    auto *lb = new THLabel(parent);
    lb->setObjectName(QStringLiteral("lb") + key);
    lb->setText(label);
    lb->setGeometry(box.x(), box.y(), labelWidth - 6, box.height());
    lb->StyleLink()->SetControlType(ctIgnore);
    auto *e = new THDBEdit(parent);
    e->setObjectName(QStringLiteral("ed") + key);
    e->setGeometry(box.x() + labelWidth, box.y(), box.width() - labelWidth, box.height());
    e->SetDataField(key);
    // The item columns belong to coreItems. INTAKE_NO exists in both tables, but its edit shows
    // the application's, so it is bound to coreIntake.
    e->SetCore(key == kItemNoColumn || key == QLatin1String("R_ID") || key == QLatin1String("R_NAME") ? coreItems : coreIntake);
    FControls.insert(key, e);
    return e;
}

void TfmIntake::CreateFields()
{
    int slot = 0;
    auto next = [&slot] {
        // Slots fill row by row. Slot 4 is column 1 of row 1, so its box starts at x 448 and y 38
        // and is 428 wide and 26 high.
        const int col = slot % kColumns, row = slot / kColumns;
        ++slot;
        return QRect(8 + col * kColumnWidth, 8 + row * kRowHeight, kColumnWidth - 12, kEditHeight);
    };
    edIntakeNo = AddEdit(panMain, kIntakeNoColumn, IntakeText::IntakeNoLabel(), next(), kLabelWidth);
    edIntakeNo->StyleLink()->SetControlType(ctDisplay);   // the desk gives it
    edIntakeNo->SQLScript().SetCommand(scEqual);
    edIntakeDate = AddEdit(panMain, kIntakeDateColumn, IntakeText::IntakeDateLabel(), next(), kLabelWidth);
    // This edit and the next make a date range: >= here and <= there, so both days named are
    // included.
    edIntakeDate->SQLScript().SetCommand(scBigEqual);
    {
        QRect to = next();
        edIntakeDateTo = AddEdit(panMain, kDateToColumn, IntakeText::IntakeDateToLabel(), to, kLabelWidth);
        edIntakeDateTo->SQLScript().SetCommand(scSmallEqual);
        // Hidden until NavDBModeChange shows it for a query. Its slot stays reserved, so the other
        // fields do not move when it appears.
        edIntakeDateTo->setVisible(false);
        FieldControl(kDateToColumn)->parentWidget()->findChild<THLabel *>(QStringLiteral("lb") + kDateToColumn)->setVisible(false);
    }
    for (const TFieldInfo &f : ApplyFields()) {
        const QRect box = next();
        // The window keeps a single date edit, edSampDate, and reloads its mask after each
        // opening, so this counts on one date field in ApplyFields().
        if (f.Kind == fkDate) {
            auto *lb = new THLabel(panMain);
            lb->setObjectName(QStringLiteral("lb") + f.Key);
            lb->setText(f.Label);
            lb->setGeometry(box.x(), box.y(), kLabelWidth - 6, box.height());
            lb->StyleLink()->SetControlType(ctIgnore);
            edSampDate = new THCoreDBDateEdit(panMain);
            edSampDate->setObjectName(QStringLiteral("ed") + f.Key);
            edSampDate->setGeometry(box.x() + kLabelWidth, box.y(), 120, box.height());
            edSampDate->SetMaskMode(dmmYMD);
            edSampDate->SetDataField(f.Key);
            edSampDate->SetCore(coreIntake);
            FControls.insert(f.Key, edSampDate);
            continue;
        }
        THDBEdit *e = AddEdit(panMain, f.Key, f.Label, box, kLabelWidth);
        // Codes, answers and digit fields are searched by their whole value; the remaining kinds
        // keep the edit's own condition.
        if (f.Kind == fkLines)
            e->StyleLink()->SetControlType(ctDisplay);   // several lines: shown, changed in the exchange file
        else if (f.Kind == fkCode || f.Kind == fkAnswer || f.Kind == fkDigits)
            e->SQLScript().SetCommand(scEqual);
    }
}

void TfmIntake::CreateItemGrid()
{
    // Starts below the last row of fields. The 3 stands for the number and the two dates, and the
    // division rounds up: with 20 fields there are 23 slots, 8 rows, and top is 8 + 240 + 8 = 256.
    const int top = 8 + ((int(ApplyFields().size()) + 3 + kColumns - 1) / kColumns) * kRowHeight + 8;
    auto *caption = new THLabel(panMain);
    caption->setObjectName(QStringLiteral("lbItems"));
    caption->setText(IntakeText::ItemsCaption());
    caption->setGeometry(8, top, 400, 24);
    caption->StyleLink()->SetControlType(ctIgnore);
    grdItems = new THDBCtrlGrid(panMain);
    grdItems->setObjectName(QStringLiteral("grdItems"));
    grdItems->SetPanelHeight(34);
    grdItems->SetRowCount(5);
    // The height is five panels of 34 plus 4, so it must change together with the row count and
    // panel height set above.
    grdItems->setGeometry(8, top + 26, 1060, 5 * 34 + 4);
    grdItems->SetCore(coreItems);
    edItemId = AddEdit(grdItems->Panel(), QStringLiteral("R_ID"), IntakeText::ItemIdLabel(), QRect(4, 4, 200, kEditHeight), 60);
    edItemName = AddEdit(grdItems->Panel(), QStringLiteral("R_NAME"), IntakeText::ItemNameLabel(), QRect(210, 4, 820, kEditHeight), 190);
}

void TfmIntake::CreateButtons()
{
    // One row per button: the member that keeps it, its object name, its caption and the method a
    // click runs.
    struct Button {
        TSpeedButton **Field;
        const char *Name;
        QString Caption;
        void (TfmIntake::*Click)();
    };
    const Button buttons[] = {
        {&sbImport, "sbImport", IntakeText::ImportCaption(), &TfmIntake::ImportClick},
        {&sbPrint, "sbPrint", IntakeText::PrintCaption(), &TfmIntake::PrintClick},
        {&sbExport, "sbExport", IntakeText::ExportCaption(), &TfmIntake::ExportClick},
    };
    for (const Button &b : buttons) {
        auto *sb = new TSpeedButton(NAV);
        sb->setObjectName(QLatin1String(b.Name));
        sb->SetCaption(b.Caption);
        sb->SetFlat(true);
        sb->resize(NAV->ButtonWidth(), NAV->ButtonHeight());
        // Copied out of the table, because the table is gone by the time the button is pressed.
        auto click = b.Click;
        sb->OnClick = [this, click](TSpeedButton *s) { Guarded(s, [&] { (this->*click)(); }); };
        *b.Field = sb;
    }
    NAV->ArrangeButtons();
}

void TfmIntake::FormCreate()
{
    TfmBase::FormCreate();
    OpenData();
}

// Connects on demand, which is also how work goes on after ImportFiles has closed Conn. The
// reference belongs to the present connection, so it should be fetched anew after a close and not
// be kept.
TServerSession &TfmIntake::Session()
{
    if (!Conn->Connected())
        Conn->Open();
    return *Conn->AppServer();
}

void TfmIntake::OpenData()
{
    // Comes before the cores are opened, because their statements read these tables.
    EnsureIntakeTables(Session());
    // Asked once and remembered; ImportFiles chooses its way of saving by it.
    FItemKeyDeferred = IntakeItemKeyDeferred(Session());
    USER->Load(Session(), Param(4));
    // Hiding the button is for the eye; ImportClick and ImportFiles check the right themselves.
    sbImport->setVisible(USER->Role()->CanAdd());
    NAV->ArrangeButtons();
    coreIntake->SetActive(true);
    edSampDate->Loaded();
    ShowDBMode();
}

// Lets the server count what the core's present statement finds, since the records arrive in
// packets and those loaded may be fewer.
qint64 TfmIntake::QueryCount()
{
    QString sql = coreIntake->SQL().Text().trimmed();
    // The order is of no use to a count, so the text is cut at the last ORDER BY: "SELECT ... FROM
    // KDX_INTAKE m ORDER BY m.INTAKE_NO" is counted without its last part.
    const qsizetype order = sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive);
    if (order > 0)
        sql.truncate(order);
    auto c = Session().GetProvider(QString())->Open(QStringLiteral("SELECT COUNT(*) FROM (%1) q").arg(sql), {});
    QList<TProviderRow> rows;
    c->Fetch(1, rows);
    // value() gives a default when the row or column is absent, so an empty answer counts as 0.
    return rows.value(0).value(0).toLongLong();
}

void TfmIntake::NAVAfterActive(QObject *Sender, TButtonID ButtonID)
{
    TfmBase::NAVAfterActive(Sender, ButtonID);
    // Beginning and end at once mean an empty result, for which no count is shown.
    if (ButtonID == tbbExecQuery && coreIntake->Active() && !(coreIntake->IsBOF() && coreIntake->IsEOF()))
        ShowMsg(IntakeText::Found(QueryCount()));
}

void TfmIntake::NavDBModeChange(QObject *Sender, TDBMode DBMode)
{
    TfmBase::NavDBModeChange(Sender, DBMode);
    const bool query = DBMode == dbmQuery;
    // Importing reopens the records and printing reads the stored ones: both wait until the typing is done.
    for (TSpeedButton *b : {sbImport, sbPrint, sbExport})
        b->setEnabled(DBMode == dbmBrowse);
    edIntakeDateTo->setVisible(query);
    if (auto *lb = panMain->findChild<THLabel *>(QStringLiteral("lb") + kDateToColumn))
        lb->setVisible(query);
}

// Closes and opens the applications again, then goes to the number given; 0 leaves the record
// where the opening put it.
void TfmIntake::Refresh(qint64 current)
{
    coreIntake->SetActive(false);
    coreIntake->SetActive(true);
    if (current > 0) {
        // Packets: fetch on until the record is there.
        TDataSet *ds = coreIntake->DataSet();
        // When Locate misses, Last moves to the end, which holds the highest number because the
        // statement is ordered by it.
        if (!ds->Locate(kIntakeNoColumn, {QVariant(current)}))
            ds->Last();
    }
    ShowDBMode();
}

// Saves one imported application the way a typed one is saved, through the cores. It needs the
// deferred item key, because such a save may write the items before their application. Number must
// be reserved already. Refusal receives the first message a refused record brings.
void TfmIntake::SaveThroughCores(const TApplyRecord &Application, qint64 Number, QString &Refusal)
{
    // Rows first: a value no server keeps is refused before anything is put into the cores.
    const QDate today = QDate::currentDate();
    const TProviderRow master = TIntakeStore::MasterRow(Application, Number, today);
    const QList<TProviderRow> items = TIntakeStore::ItemRows(Application, Number);

    // A refused record is told in the list of refused files, not in a message box of its own.
    struct TRefusalCatch {
        THrCore *Core;
        TReconcileErrorEvent Saved;
    };
    QList<TRefusalCatch> caught;
    for (THrCore *c : {coreIntake, coreItems}) {
        caught.append({c, c->OnReconcileError()});
        c->SetOnReconcileError([&Refusal](TClientDataSet *, EReconcileError &E, TUpdateKind, TReconcileAction &Action) {
            // The first refusal is kept; later ones do not overwrite it.
            if (Refusal.isEmpty())
                Refusal = ReconcileMessageText(E.ErrorCode(), E.Message());
            Action = raAbort;
        });
    }
    struct TRestore {
        QList<TRefusalCatch> &List;
        // Puts the former handlers back on each way out, an exception included. The temporary ones
        // refer to the caller's Refusal and must not outlive this call.
        ~TRestore()
        {
            for (TRefusalCatch &c : List)
                c.Core->SetOnReconcileError(std::move(c.Saved));
        }
    } restore{caught};

    THrQuery *m = coreIntake->DataSet();
    m->Insert();
    const QList<TIntakeColumn> &cols = IntakeColumns();
    for (qsizetype i = 0; i < cols.size(); ++i)
        m->FieldByName(cols[i].Name)->SetAsVariant(master[i]);
    // This field is not among IntakeColumns(). It gets the same date as the intake date, as the
    // statement itself would deliver it.
    if (TField *to = m->FindField(kDateToColumn))
        to->SetAsVariant(QVariant(today));
    // Posted before the items are added, because coreItems is linked to this record.
    m->Post();
    THrQuery *d = coreItems->DataSet();
    const QStringList itemCols = IntakeItemColumns();
    for (const TProviderRow &row : items) {
        d->Append();
        // The row's values stand in the order of IntakeItemColumns(), so name and value are
        // matched by position.
        for (qsizetype i = 0; i < itemCols.size(); ++i)
            d->FieldByName(itemCols[i])->SetAsVariant(row[i]);
        d->Post();
    }
    // The one save call of the import; coreItems has none of its own and relies on its link to
    // coreIntake.
    coreIntake->TransactSave();
}

// Takes back what was put into the cores but not saved, in two steps per core: a record still
// being edited is cancelled, then records already posted are dropped from the pending changes.
void TfmIntake::DiscardUnsaved()
{
    // The items first: the application's cancel moves the record they follow.
    for (THrCore *c : {coreItems, coreIntake}) {
        THrQuery *q = c->DataSet();
        if (!q->Active())
            continue;
        if (q->State() == dsInsert || q->State() == dsEdit)
            q->Cancel();
        if (q->ChangeCount() > 0)
            q->CancelUpdates();
    }
    // The application shown may be another one now, so its items are read again; with no
    // application there is nothing to follow.
    if (coreIntake->DataSet()->Active() && !coreIntake->DataSet()->IsEmpty())
        coreItems->ResyncLink(coreIntake);
}

// Takes the files one at a time. A file that cannot be read or stored is noted in Refused with its
// reason, and the next one is tried. Numbers receives the intake numbers of those that arrived.
TIntakeImportResult TfmIntake::ImportFiles(const QStringList &Files)
{
    TIntakeImportResult result;
    if (!USER->Role()->CanAdd())
        throw EUserRole(IntakeText::NoImportRight());
    std::unique_ptr<TProgressDialog> progress;
    if (Files.size() > 1)
        progress = Dialogs().Progress(this, IntakeText::ImportDialogTitle(), int(Files.size()));
    for (qsizetype i = 0; i < Files.size(); ++i) {
        const QString &file = Files[i];
        if (progress) {
            // Looked at between files, so a file already begun is finished and what was imported
            // before stays.
            if (progress->Cancelled()) {
                result.Cancelled = true;
                break;
            }
            progress->SetProgress(int(i), IntakeText::Importing(fileNameOf(file)));
        }
        TApplyRecord application;
        const TLoadResult loaded = LoadApplyFile(file, application);
        // An unreadable file is settled before a number is drawn, so it leaves no gap.
        if (loaded.Outcome != loLoaded) {
            result.Refused << fileNameOf(file) + QStringLiteral("：") + LoadFailureMessage(loaded);
            continue;
        }
        qint64 number = 0;
        QString refused;
        // A second round is for a lost server alone. An ERemoteError in the first round clears the
        // cores and goes round again; in the second it becomes the file's refusal. Success and the
        // other errors leave the loop at once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString refusal;
            try {
                if (attempt > 0) {
                    // The server was lost: the next one is asked, and told the file only when it did not arrive.
                    Conn->Close();
                    TIntakeEntry there;
                    // Suppose 57 was reserved and the connection broke during the save: if 57 is
                    // found now, the file did arrive and counts as imported. If not, a new number
                    // is drawn and 57 stays a gap. Number 0 means the first round failed before it
                    // had one, so there is nothing to look for.
                    if (number != 0 && TIntakeStore(Session()).Export(number, there))
                        break;
                }
                TIntakeStore store(Session());
                number = store.ReserveNumber();
                if (FItemKeyDeferred)
                    SaveThroughCores(application, number, refusal);
                else
                    store.Import(application, number);   // a table whose item key is checked at once
                break;
            } catch (const EIntakeRefused &e) {
                // Nothing to clear here: the rows are checked before the cores are touched, and
                // the store does not use them.
                refused = oneLine(e.Message());
            } catch (const ERemoteError &e) {
                // Records of the failed round must leave the cores, or the next save could send
                // them along.
                DiscardUnsavedQuietly();
                if (attempt == 0)
                    continue;
                refused = oneLine(e.Message());
            } catch (const Exception &e) {
                DiscardUnsavedQuietly();
                // The text caught from the refused record says more about the file than the
                // exception that ended the save, so it is preferred when there is one.
                refused = oneLine(refusal.isEmpty() ? e.Message() : refusal);
            }
            break;
        }
        if (!refused.isEmpty()) {
            result.Refused << fileNameOf(file) + QStringLiteral("：") + refused;
            continue;
        }
        result.Numbers << number;
    }
    if (progress && !result.Cancelled)
        progress->SetProgress(int(Files.size()), QString());
    return result;
}

// Called from the handlers of ImportFiles, where a further exception would end the whole import
// and leave the remaining files untried.
void TfmIntake::DiscardUnsavedQuietly()
{
    try {
        DiscardUnsaved();
    } catch (const Exception &) {
        // The items follow the record again when the records are read anew after the import.
    }
}

void TfmIntake::ImportClick()
{
    if (!USER->Role()->CanAdd()) {
        ShowError(IntakeText::NoImportRight());
        return;
    }
    TFileDialogSpec request;
    request.Title = IntakeText::ImportDialogTitle();
    request.Filter = IntakeText::FileFilter();
    request.DefaultExt = QStringLiteral("KDX");
    request.FileMustExist = true;
    request.PathMustExist = true;
    const QStringList files = Dialogs().OpenFileNames(this, request);
    if (files.isEmpty())
        return;
    const TIntakeImportResult r = ImportFiles(files);
    // Reads the records anew even when nothing was imported, which also clears what a failed
    // import may have left; otherwise the last imported application becomes the current one.
    Refresh(r.Numbers.isEmpty() ? 0 : r.Numbers.constLast());
    ShowMsg(r.Cancelled ? IntakeText::ImportStopped(int(r.Numbers.size())) : IntakeText::Imported(int(r.Numbers.size())));
    // One line per refused file, which is why the messages were brought to one line before.
    if (!r.Refused.isEmpty())
        ShowError(IntakeText::NotImported() + QLatin1Char('\n') + r.Refused.join(QLatin1Char('\n')));
}

// Fetches the current application from the server, not from the edits, so changes not yet saved
// are not in Entry. False also when the record has since been removed there.
bool TfmIntake::CurrentEntry(TIntakeEntry &Entry)
{
    TDataSet *ds = coreIntake->DataSet();
    // An empty list has no current record, and during a query the record holds search values.
    if (!ds->Active() || (ds->Bof() && ds->Eof()) || coreIntake->CoreState() == cstQuery)
        return false;
    const QVariant no = ds->FieldByName(kIntakeNoColumn)->Value();
    // A new application has no number before it is posted, so it cannot be looked up yet.
    if (!no.isValid() || no.isNull())
        return false;
    TIntakeStore store(Session());
    return store.Export(no.toLongLong(), Entry);
}

// The printer given here is used from then on; with null, ApplyPrinter makes one at its next call.
void TfmIntake::SetApplyPrinter(TApplyPrinter *printer) { FPrinter = printer; }

TApplyPrinter *TfmIntake::ApplyPrinter()
{
    // Made at first use and kept, with the window as its parent.
    if (!FPrinter)
        FPrinter = new TApplyPrinter(this);
    return FPrinter;
}

void TfmIntake::PrintClick()
{
    TIntakeEntry entry;
    if (!CurrentEntry(entry)) {
        ShowError(IntakeText::NoRecord());
        return;
    }
    TApplyPrinter *printer = ApplyPrinter();
    // The printer is reused, so its slots are filled anew before each preview.
    printer->FillSlots(entry.Application);
    Dialogs().PrintPreview(this, *printer->QRCompositeReport1);
}

void TfmIntake::ExportClick()
{
    // Read before the dialog opens, so the file gets the application as it was stored when the
    // button was pressed, and its number can serve as the proposed name: 57 gives 57.KDX.
    TIntakeEntry entry;
    if (!CurrentEntry(entry)) {
        ShowError(IntakeText::NoRecord());
        return;
    }
    TFileDialogSpec request;
    request.Title = IntakeText::ExportDialogTitle();
    request.Filter = IntakeText::FileFilter();
    request.DefaultExt = QStringLiteral("KDX");
    request.FileName = QStringLiteral("%1.KDX").arg(entry.IntakeNo);
    request.OverwritePrompt = true;
    request.PathMustExist = true;
    const QString file = Dialogs().SaveFileName(this, request);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    SaveApplyFile(file, entry.Application);
    ShowMsg(IntakeText::Exported(file));
}
