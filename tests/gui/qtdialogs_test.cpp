// The real dialogs of the dialog service, opened as the program opens them: every text they show is Chinese.
#include <common/printers.h>
#include <gui/dialogs.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// The file lists' size and date columns are written in the machine's own number and date format.
bool InMachineFormat(const QString &column)
{
    // The headers are compared in translated form, as the model returns them. Without a
    // translation translate() gives the English source back, so the comparison still holds.
    return column == QCoreApplication::translate("QFileSystemModel", "Date Modified") ||
           column == QCoreApplication::translate("QFileSystemModel", "Size");
}

// Every text a user can read in a dialog: captions, labels, buttons, tool tips, tabs, list headers, choices.
QStringList TextsOf(QWidget *dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // Judges visibility relative to the dialog, so parts hidden inside it, such as tab pages
        // not in front, are left out.
        if (!w->isVisibleTo(dialog))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text() << button->toolTip();
        if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        // Takes only the choice now showing, and only from a box the user can operate.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->isEnabled())
            texts << combo->currentText();
        if (auto *header = qobject_cast<QHeaderView *>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    texts << header->model()->headerData(i, header->orientation()).toString();
        // The rows a list shows, but for the names of the files themselves.
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model() && view->isVisible()) {
            // Rows are counted below the view's root index, the folder on display; the model's top
            // level would be something else. Columns start at 1 because column 0 holds the file
            // names.
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                for (int column = 1; column < model->columnCount(view->rootIndex()); ++column)
                    if (!InMachineFormat(model->headerData(column, Qt::Horizontal).toString()))
                        texts << model->index(row, column, view->rootIndex()).data().toString();
        }
        for (QAction *a : w->actions())
            if (a->isVisible())
                texts << a->text() << a->toolTip();
    }
    // Null and empty texts compare equal in Qt, so this drops both.
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

// Texts that hold an English word. Names the user gave (files, the filter) are not the dialogs' own; a file format,
// a paper standard and a unit keep their Latin symbols in Chinese too.
QStringList EnglishIn(const QStringList &texts, const QStringList &ownNames)
{
    // Two letters in a row make a word, so a single mnemonic letter in a Chinese caption passes.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList english;
    for (QString text : texts) {
        // Has to come before the match: "O&K" would otherwise be two single letters and slip
        // through.
        text.remove(QLatin1Char('&'));
        for (const QString &own : ownNames)
            text.remove(own);
        for (const char *symbol : {"PDF", "ANSI", "(mm)"})
            text.remove(QLatin1String(symbol));
        // The text reported is what remains after the removals, not the full caption.
        if (word.match(text).hasMatch())
            english << text;
    }
    return english;
}

// Runs inspect on the dialog a call opens, once it is shown, then closes it; the call returns then.
void WhenShown(const std::function<void(QDialog *)> &inspect)
{
    // Has to be called before the dialog is opened, since that call blocks; the timer then fires
    // in the dialog's own event loop. After 200 tries of 20 ms, about four seconds, it gives up.
    auto *poll = new QTimer;
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, poll, [=]() mutable {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog && ++tries < 200)
            return;
        // Deferred, because a plain delete would destroy this lambda, and inspect with it, before
        // inspect is called.
        poll->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no dialog was opened";
            return;
        }
        inspect(dialog);
        // Ends the dialog as if cancelled, which lets the blocked caller go on.
        dialog->reject();
    });
    poll->start(20);
}

// A one-page document just large enough to open the preview. Its title and page text are Chinese,
// so they cannot be mistaken for untranslated texts of a dialog.
struct TOnePage : TPrintDocument {
    QString Title() const override { return QStringLiteral("委託試驗申請書"); }
    QPageLayout PageLayout() const override
    {
        return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    }
    int Prepare() override { return 1; }
    void PaintPage(int, QPainter &painter) override { painter.drawText(100, 100, QStringLiteral("申請書")); }
    void Print(QPagedPaintDevice &device) override
    {
        QPainter painter(&device);
        PaintPage(0, painter);
    }
};

TEST(QtDialogs, FileDialogsSpeakChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("舊檔")));
    QFile old(dir.filePath(QStringLiteral("TWRPT001.KDX")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    TFileDialogSpec request;
    request.Title = QStringLiteral("存入磁碟片");
    request.Filter = QStringLiteral("委託試驗申請書|*.KDX");
    request.InitialDir = dir.path();
    request.FileName = QStringLiteral("TWRPT000");
    // Texts the test itself supplies, which may appear in the dialog and are no fault of its
    // translation. The name TWRPT001 needs no entry, as TextsOf skips the name column.
    const QStringList own{dir.path(), QStringLiteral("TWRPT000"), QStringLiteral("KDX")};
    // Qt's file model reads folders in the background, so the rows can arrive after the dialog is
    // shown. Two are awaited: the subfolder and the old file.
    const auto listed = [] {
        for (const QAbstractItemView *view : QApplication::activeModalWidget()->findChildren<QAbstractItemView *>())
            if (view->isVisible() && view->model() && view->model()->rowCount(view->rootIndex()) >= 2)
                return true;
        return false;
    };
    TQtDialogs dialogs;
    for (bool save : {true, false}) {
        QStringList texts;
        WhenShown([&](QDialog *d) {
            EXPECT_TRUE(QTest::qWaitFor(listed)) << "the folder's files are not listed";
            texts = TextsOf(d);
        });
        save ? dialogs.SaveFileName(nullptr, request) : dialogs.OpenFileName(nullptr, request);
        // If the inspection never ran, the list would be empty and the check for English words
        // would pass without having looked at anything.
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(EnglishIn(texts, own), QStringList()) << (save ? "save" : "open");
    }
}

TEST(QtDialogs, PrintPreviewAndItsPrintDialogSpeakChinese)
{
    TOnePage doc;
    TQtDialogs dialogs;
    QStringList previewTexts, printTexts;
    WhenShown([&](QDialog *preview) {
        previewTexts = TextsOf(preview);
        // The preview's print button opens the print dialog.
        QAction *print = nullptr;
        // The action is recognised by object name, icon name or Chinese tool tip; with several
        // matches the last one wins.
        for (QAction *a : preview->findChildren<QAction *>())
            if (a->objectName() == QLatin1String("printAction") ||
                a->icon().name() == QLatin1String("document-print") || a->toolTip().contains(QStringLiteral("列印")))
                print = a;
        // Falls back to the English tool tip, so that an untranslated preview still gets its print
        // dialog opened and fails on its texts instead.
        if (!print)
            for (QAction *a : preview->findChildren<QAction *>())
                if (a->toolTip() == QLatin1String("Print"))
                    print = a;
        // A failure leaves only this lambda. WhenShown still closes the preview, and the empty
        // printTexts then stops the test below.
        ASSERT_TRUE(print) << "the preview has no print action";
        // Armed before the trigger, which blocks while the print dialog is open. By the time this
        // second poll fires, the print dialog is the active modal widget in place of the preview.
        WhenShown([&](QDialog *printDialog) { printTexts = TextsOf(printDialog); });
        print->trigger();
    });
    // Returns only once the preview is closed, so the lists captured by reference are filled by
    // then.
    dialogs.PrintPreview(nullptr, doc);
    ASSERT_FALSE(previewTexts.isEmpty());
    EXPECT_EQ(EnglishIn(previewTexts, {}), QStringList());
    ASSERT_FALSE(printTexts.isEmpty());
    EXPECT_EQ(EnglishIn(printTexts, {}), QStringList());
}

TEST(QtDialogs, MessageBoxButtonsSpeakChinese)
{
    TQtDialogs dialogs;
    QStringList texts;
    // The captured list outlives the poll's use of it, because Message does not return until the
    // box has been inspected and rejected.
    WhenShown([&](QDialog *d) { texts = TextsOf(d); });
    dialogs.Message(nullptr, TMsgDlgType::mtConfirmation, QStringLiteral("確定?"), mbYesNo);
    ASSERT_FALSE(texts.isEmpty());
    // The caption is the application title, which the program sets.
    EXPECT_EQ(EnglishIn(texts, {QApplication::applicationDisplayName()}), QStringList());
}

} // namespace
