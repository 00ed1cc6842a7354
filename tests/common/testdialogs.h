#pragma once
// A dialog service for tests: records every request and answers at once with set answers (a queue of them
// where a flow asks several questions).

#include <gui/dialogs.h>

#include <QList>
#include <QString>

#include <functional>

struct TRecordedMessage {
    TMsgDlgType Type;
    QString Text;
    TMsgDlgButtons Buttons;
};

class TTestDialogs : public TDialogs
{
public:
    TTestDialogs();             // installs itself
    ~TTestDialogs() override;   // restores the real dialogs

    QList<TRecordedMessage> Messages;
    QList<TFileDialogSpec> FileRequests;
    int Previews = 0;
    int PreviewPages = 0;

    QList<int> Answers;                // what the next message boxes answer, in order, one each
    int Answer = mrOk;                 // what a message box answers once Answers is used up
    QString OpenAnswer, SaveAnswer;    // what the file dialogs return (empty: cancelled)
    std::function<void(TPrintDocument &)> OnPreview;   // e.g. print to PDF instead of showing
    QStringList OpenAnswers;           // what the many-files dialog returns (empty: cancelled)
    // Progress dialogs shown: their titles, totals and every step told; CancelAfter steps told, the user
    // presses cancel (negative: never).
    struct TProgressRecord {
        QString Title;
        int Total = 0;
        QList<int> Steps;
        QStringList Texts;
        bool Closed = false;
    };
    QList<TProgressRecord> Progresses;
    int CancelAfter = -1;
    // Each message box is a real modal QMessageBox that takes the focus as one does, closed as soon as it is
    // the active window (or after two seconds); the answer is still the set one. When it returns, no window
    // is active: the window system gives the activation back later (QApplication::setActiveWindow).
    bool RealBoxes = false;

    QStringList Texts() const;
    QString LastText() const { return Messages.isEmpty() ? QString() : Messages.constLast().Text; }

    int Message(QWidget *parent, TMsgDlgType type, const QString &text, TMsgDlgButtons buttons) override;
    QString OpenFileName(QWidget *parent, const TFileDialogSpec &request) override;
    QString SaveFileName(QWidget *parent, const TFileDialogSpec &request) override;
    QStringList OpenFileNames(QWidget *parent, const TFileDialogSpec &request) override;
    std::unique_ptr<TProgressDialog> Progress(QWidget *parent, const QString &Title, int Total) override;
    void PrintPreview(QWidget *parent, TPrintDocument &doc) override;
};
