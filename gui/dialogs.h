#pragma once
// Every modal dialog of the system goes through this service, so tests install one that answers at once.

#include <frame/printdocument.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Message-box buttons as a set, and the answer a box returns.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8 };

// What a file dialog is asked to show; the fields follow the platform's open and save dialogs.
struct TFileDialogSpec {
    QString Title;
    QString Filter;        // platform notation: "說明|*.KDX|全部|*.*"
    int FilterIndex = 1;   // 1-based, as the platform counts
    QString DefaultExt;    // without the dot
    QString InitialDir;
    QString FileName;
    bool OverwritePrompt = false;
    bool FileMustExist = false;
    bool PathMustExist = false;
    bool HideReadOnly = false;
};

// A progress dialog with a cancel button, shown while a long task runs and closed when it goes.
struct TProgressDialog {
    virtual ~TProgressDialog() = default;
    // Done steps of the total, and what is being worked on.
    virtual void SetProgress(int Done, const QString &Text) = 0;
    // Whether the user asked to stop; the task stops between two steps.
    virtual bool Cancelled() = 0;
};

struct TDialogs {
    virtual ~TDialogs() = default;
    virtual int Message(QWidget *parent, TMsgDlgType type, const QString &text, TMsgDlgButtons buttons) = 0;
    // An empty text means the user cancelled.
    virtual QString OpenFileName(QWidget *parent, const TFileDialogSpec &request) = 0;
    // Several files chosen at once; empty when the user cancelled.
    virtual QStringList OpenFileNames(QWidget *parent, const TFileDialogSpec &request) = 0;
    // A progress dialog of Total steps, shown at once.
    virtual std::unique_ptr<TProgressDialog> Progress(QWidget *parent, const QString &Title, int Total) = 0;
    virtual QString SaveFileName(QWidget *parent, const TFileDialogSpec &request) = 0;
    virtual void PrintPreview(QWidget *parent, TPrintDocument &doc) = 0;
};

// The service in use: the real dialogs unless a test installed its own.
TDialogs &Dialogs();
// Installs a replacement (not owned); nullptr restores the real dialogs.
void SetDialogs(TDialogs *dialogs);

// The real dialogs: QMessageBox, QFileDialog, QPrintPreviewDialog.
class TQtDialogs : public TDialogs
{
public:
    int Message(QWidget *parent, TMsgDlgType type, const QString &text, TMsgDlgButtons buttons) override;
    QString OpenFileName(QWidget *parent, const TFileDialogSpec &request) override;
    QStringList OpenFileNames(QWidget *parent, const TFileDialogSpec &request) override;
    std::unique_ptr<TProgressDialog> Progress(QWidget *parent, const QString &Title, int Total) override;
    QString SaveFileName(QWidget *parent, const TFileDialogSpec &request) override;
    void PrintPreview(QWidget *parent, TPrintDocument &doc) override;
};

// "說明|*.KDX|全部|*.*" to Qt's "說明 (*.KDX);;全部 (*.*)".
QStringList QtNameFilters(const QString &platformFilter);
