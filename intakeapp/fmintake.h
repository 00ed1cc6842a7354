#pragma once
// The intake window: the received applications of the agency's database with their test items, browsed,
// modified, deleted and queried through the navigator bar; applications imported from exchange files, printed
// as the agency's form and exported back to exchange files.

#include "intakeuser.h"

#include <window/fmbase.h>

#include <QHash>
#include <QPointer>

class QLabel;
class THDBEdit;
class THCoreDBDateEdit;
class THDBCtrlGrid;
class THMIDASConnection;
class THrCore;
class TSpeedButton;
class TApplyPrinter;
struct TIntakeEntry;
class TApplyRecord;

// What an import of several files did: the intake numbers given, and each refused file with its reason.
struct TIntakeImportResult {
    QList<qint64> Numbers;
    QStringList Refused;   // "file: reason"
    bool Cancelled = false;
};

// Made through TfmBase::CreateForm<TfmIntake>() (or CreateMainForm), which opens the data once the window is
// built.
class TfmIntake : public TfmBase
{
    Q_OBJECT
public:
    explicit TfmIntake(QWidget *parent = nullptr);
    ~TfmIntake() override;

    THMIDASConnection *Conn = nullptr;
    THrCore *coreIntake = nullptr;   // the received applications
    THrCore *coreItems = nullptr;    // the current application's test items
    TIntakeUSER *USER = nullptr;
    THDBEdit *edIntakeNo = nullptr;
    THDBEdit *edIntakeDate = nullptr;
    THDBEdit *edIntakeDateTo = nullptr;   // the end of the date range, shown while a query is typed
    THCoreDBDateEdit *edSampDate = nullptr;
    THDBCtrlGrid *grdItems = nullptr;
    THDBEdit *edItemId = nullptr;
    THDBEdit *edItemName = nullptr;
    TSpeedButton *sbImport = nullptr, *sbPrint = nullptr, *sbExport = nullptr;

    // The bound control of an application field by its file key (INTAKE_NO and INTAKE_DATE too).
    QWidget *FieldControl(const QString &Key) const { return FControls.value(Key); }

    // Imports the files one by one, each in a transaction of its own; shows the progress for several files.
    TIntakeImportResult ImportFiles(const QStringList &Files);
    // The handlers of the buttons placed on the navigator bar.
    void ImportClick();
    void PrintClick();
    void ExportClick();

    // The application under the current record as the server holds it; false without a current record.
    bool CurrentEntry(TIntakeEntry &Entry);

    // The reports; the window makes its own on first print when none was given.
    void SetApplyPrinter(TApplyPrinter *printer);
    TApplyPrinter *ApplyPrinter();

    // Opens the data: the tables made when missing, the clerk's rights read, both cores opened.
    void OpenData();

protected:
    void FormCreate() override;
    void NAVAfterActive(QObject *Sender, TButtonID ButtonID) override;
    void NavDBModeChange(QObject *Sender, TDBMode DBMode) override;

private:
    void CreateCores();
    void CreateFields();
    void CreateItemGrid();
    void CreateButtons();
    THDBEdit *AddEdit(QWidget *parent, const QString &key, const QString &label, QRect box, int labelWidth);
    TServerSession &Session();
    void Refresh(qint64 current);
    qint64 QueryCount();
    // One application with its test items put into the cores and saved in one server transaction; a record the
    // server refuses leaves its message in Refusal and raises.
    void SaveThroughCores(const TApplyRecord &Application, qint64 Number, QString &Refusal);
    // What an import put into the cores and did not save is taken out again.
    void DiscardUnsaved();
    void DiscardUnsavedQuietly();

    QHash<QString, QWidget *> FControls;
    QPointer<TApplyPrinter> FPrinter;
    bool FItemKeyDeferred = false;   // the items may be written before their application (saved through the cores)
};
