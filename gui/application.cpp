#include "application.h"

#include "dialogs.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    SetErrorDisplay([](QObject *, const std::exception &e) { ShowException(e); });
}

TApplication::~TApplication()
{
    SetErrorDisplay(nullptr);
}

TApplication *TApplication::Instance()
{
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        ++FNetCatches;
    } catch (const std::exception &e) {
        ++FNetCatches;
        HandleError(receiver, e);
    }
    return false;
}

void TApplication::ShowException(const std::exception &e)
{
    QApplication::beep();
    Dialogs().Message(QApplication::activeWindow(), TMsgDlgType::mtError, ExceptionMessage(e), mbOK);
}
