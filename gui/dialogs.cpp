/*
 * Shows the system's modal dialogs with Qt widgets behind one replaceable service. Callers reach
 * it through Dialogs(), which picks the installed replacement or a built-in instance. The file
 * dialogs share one setup step that turns the platform's filter notation into Qt's, then set their
 * own mode and run; message boxes translate buttons and answers through one table. These block in
 * exec() until the user is done, while the progress dialog is handed to the caller, whose calls
 * keep it responsive.
 */
#include "dialogs.h"

#include <frame/exceptions.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QCoreApplication>
#include <QPrinter>
#include <QPushButton>

namespace {
// Not owned: whoever installs a replacement keeps it alive until it is taken out again. Null
// selects the built-in dialogs.
TDialogs *g_dialogs = nullptr;

struct ButtonMap {
    TMsgDlgBtn Btn;
    QMessageBox::StandardButton Qt;
    TModalResult Result;
};
// Message reads this table both ways: the set's bits to Qt's buttons, then Qt's answer to the
// result. A new button needs a row here, or it is neither shown nor recognised.
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
};

QString nameFilterString(const QString &filter) { return QtNameFilters(filter).join(QStringLiteral(";;")); }

void prepareDialog(QFileDialog &dlg, const TFileDialogSpec &request)
{
    dlg.setWindowTitle(request.Title);
    const QStringList filters = QtNameFilters(request.Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The 1-based index is clamped before it becomes 0-based: with two filters, 0 gives entry
        // 0 and 5 gives entry 1. The check for an empty list above keeps the bounds valid.
        const int index = qBound(1, request.FilterIndex, int(filters.size())) - 1;
        dlg.selectNameFilter(filters.at(index));
    }
    if (!request.DefaultExt.isEmpty())
        dlg.setDefaultSuffix(request.DefaultExt);
    if (!request.InitialDir.isEmpty())
        dlg.setDirectory(request.InitialDir);
    // Comes after the directory, since a relative name is taken within it and an absolute one
    // overrides it.
    if (!request.FileName.isEmpty())
        dlg.selectFile(request.FileName);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
}
} // namespace

TDialogs &Dialogs()
{
    static TQtDialogs real;
    return g_dialogs ? *g_dialogs : real;
}

void SetDialogs(TDialogs *dialogs) { g_dialogs = dialogs; }

QStringList QtNameFilters(const QString &platformFilter)
{
    QStringList out;
    const QStringList parts = platformFilter.split(QLatin1Char('|'));
    // Takes the parts in pairs, so a last description without patterns is dropped: "A|*.a;*.b|B"
    // gives just "A (*.a *.b)". An empty filter gives an empty list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Both texts go into one arg call, so a "%2" inside a description is not taken for a place
        // marker.
        out << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return out;
}

int TQtDialogs::Message(QWidget *parent, TMsgDlgType type, const QString &text, TMsgDlgButtons buttons)
{
    QMessageBox box(parent);
    switch (type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(text);
    QMessageBox::StandardButtons qtButtons;
    for (const auto &b : kButtons)
        if (buttons & b.Btn)
            qtButtons |= b.Qt;
    // A set without a known button still gets OK, so the box can be answered.
    if (!qtButtons)
        qtButtons = QMessageBox::Ok;
    box.setStandardButtons(qtButtons);
    const int answer = box.exec();
    for (const auto &b : kButtons)
        if (answer == b.Qt)
            return b.Result;
    // An answer without a row in the table counts as cancel.
    return mrCancel;
}

QString TQtDialogs::OpenFileName(QWidget *parent, const TFileDialogSpec &request)
{
    QFileDialog dlg(parent);
    prepareDialog(dlg, request);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(request.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

QStringList TQtDialogs::OpenFileNames(QWidget *parent, const TFileDialogSpec &request)
{
    QFileDialog dlg(parent);
    prepareDialog(dlg, request);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

namespace {
class TQtProgressDialog : public TProgressDialog
{
public:
    TQtProgressDialog(QWidget *parent, const QString &title, int total)
        : FDialog(title, QStringLiteral("取消"), 0, total, parent)
    {
        FDialog.setWindowTitle(title);
        FDialog.setWindowModality(Qt::WindowModal);
        // Replaces Qt's default wait of four seconds before a progress dialog appears.
        FDialog.setMinimumDuration(0);
        // Reaching the total must neither hide nor reset the dialog; it stays until its owner
        // destroys it.
        FDialog.setAutoClose(false);
        FDialog.setAutoReset(false);
        FDialog.setValue(0);
    }
    void SetProgress(int Done, const QString &Text) override
    {
        // The text goes first, because setting the value may process events and so repaint the
        // dialog.
        FDialog.setLabelText(Text);
        FDialog.setValue(Done);   // a window-modal dialog processes events here, so its cancel button works
    }
    bool Cancelled() override
    {
        // Lets a click on cancel made since the last progress step take effect before the flag is
        // read.
        QCoreApplication::processEvents();
        return FDialog.wasCanceled();
    }

private:
    QProgressDialog FDialog;
};
} // namespace

std::unique_ptr<TProgressDialog> TQtDialogs::Progress(QWidget *parent, const QString &Title, int Total)
{
    return std::make_unique<TQtProgressDialog>(parent, Title, Total);
}

QString TQtDialogs::SaveFileName(QWidget *parent, const TFileDialogSpec &request)
{
    QFileDialog dlg(parent);
    prepareDialog(dlg, request);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

void TQtDialogs::PrintPreview(QWidget *parent, TPrintDocument &doc)
{
    // Declared before the preview, which keeps a pointer to it, so it is destroyed after the
    // preview.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(doc.PageLayout());
    printer.setDocName(doc.Title());
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFullPage(false);   // the painter starts at the layout's top-left margin
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(doc.Title());
    // Qt asks for the pages again when the settings change, so doc.Print may run several times on
    // the same document. The captured references hold because exec() below returns before either
    // object goes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&doc, &preview](QPrinter *p) { Guarded(&preview, [&] { doc.Print(*p); }); });
    preview.exec();
}
