#include "testdialogs.h"

TTestDialogs::TTestDialogs() { SetDialogs(this); }
TTestDialogs::~TTestDialogs() { SetDialogs(nullptr); }

QStringList TTestDialogs::Texts() const
{
    QStringList out;
    for (const auto &m : Messages)
        out << m.Text;
    return out;
}

int TTestDialogs::Message(QWidget *, TMsgDlgType type, const QString &text, TMsgDlgButtons buttons)
{
    Messages.append({type, text, buttons});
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

void TTestDialogs::PrintPreview(QWidget *, TPrintDocument &doc)
{
    ++Previews;
    if (OnPreview)
        OnPreview(doc);
    else
        PreviewPages = doc.Prepare();
}
