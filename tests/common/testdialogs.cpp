/*
 * Answers dialog requests with values the test set beforehand and keeps each request for later
 * checks. The constructor installs the object through SetDialogs and the destructor passes null,
 * so it has to live as long as the code that asks. A progress dialog writes its steps back into
 * its owner's Progresses list.
 */
#include "testdialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {
// Shows a real modal box and closes it once it has taken the focus; bounded, so a test never hangs on it.
void showRealBox(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    box.setText(text);
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        // With a tick every 10 ms, a box that never becomes active is closed on tick 201, after
        // about two seconds.
        if (QApplication::activeWindow() == &box || ++tries > 200)
            box.done(QMessageBox::Ok);
    });
    poll.start(10);
    box.exec();
}
} // namespace

TTestDialogs::TTestDialogs() { SetDialogs(this); }
TTestDialogs::~TTestDialogs() { SetDialogs(nullptr); }

QStringList TTestDialogs::Texts() const
{
    QStringList out;
    for (const auto &m : Messages)
        out << m.Text;
    return out;
}

int TTestDialogs::Message(QWidget *parent, TMsgDlgType type, const QString &text, TMsgDlgButtons buttons)
{
    Messages.append({type, text, buttons});
    if (RealBoxes)
        showRealBox(parent, text);
    // Queued answers are used up first: with one queued, the first call returns it and the second
    // returns Answer.
    return Answers.isEmpty() ? Answer : Answers.takeFirst();
}

QString TTestDialogs::OpenFileName(QWidget *, const TFileDialogSpec &request)
{
    FileRequests.append(request);
    return OpenAnswer;
}

QString TTestDialogs::SaveFileName(QWidget *, const TFileDialogSpec &request)
{
    FileRequests.append(request);
    return SaveAnswer;
}

QStringList TTestDialogs::OpenFileNames(QWidget *, const TFileDialogSpec &request)
{
    FileRequests.append(request);
    return OpenAnswers;
}

namespace {
class TRecordingProgress : public TProgressDialog
{
public:
    TRecordingProgress(TTestDialogs &owner, qsizetype index) : FOwner(owner), FIndex(index) {}
    ~TRecordingProgress() override { Record().Closed = true; }
    void SetProgress(int Done, const QString &Text) override
    {
        Record().Steps.append(Done);
        Record().Texts.append(Text);
    }
    bool Cancelled() override
    {
        // With CancelAfter at 2 this turns true after the second SetProgress call; at 0 it is true
        // before any step.
        return FOwner.CancelAfter >= 0 && Record().Steps.size() >= FOwner.CancelAfter;
    }

private:
    // Looked up by index each time, because appending another record may move the list's storage
    // and leave a kept reference dangling.
    TTestDialogs::TProgressRecord &Record() { return FOwner.Progresses[FIndex]; }
    TTestDialogs &FOwner;
    qsizetype FIndex;
};
} // namespace

std::unique_ptr<TProgressDialog> TTestDialogs::Progress(QWidget *, const QString &Title, int Total)
{
    Progresses.append({Title, Total, {}, {}, false});
    return std::make_unique<TRecordingProgress>(*this, Progresses.size() - 1);
}

void TTestDialogs::PrintPreview(QWidget *, TPrintDocument &doc)
{
    ++Previews;
    if (OnPreview)
        OnPreview(doc);
    else
        PreviewPages = doc.Prepare();
}
