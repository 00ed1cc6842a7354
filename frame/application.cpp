/*
 * Routes a std::exception leaving an event handler or a RunHandled function to OnException or,
 * when that is empty, to ShowException; EAbort just ends the work silently.
 */
#include "application.h"

#include "dialogs.h"
#include "exceptions.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

TApplication::~TApplication() = default;

TApplication *TApplication::Instance()
{
    // Also nullptr while no application object exists.
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        HandleException(receiver, e);
    }
    // Reached only after an exception: Qt is told the event was not handled.
    return false;
}

void TApplication::HandleException(QObject *sender, const std::exception &e)
{
    // Repeated here because HandleException is public and can be called without passing through
    // notify.
    if (dynamic_cast<const EAbort *>(&e))
        return;
    try {
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    } catch (...) {
        // An error inside the handler is dropped: the net itself must never throw.
    }
}

void TApplication::ShowException(const std::exception &e)
{
    QApplication::beep();
    Dialogs().Message(QApplication::activeWindow(), TMsgDlgType::mtError, ExceptionMessage(e), mbOK);
}

void RunHandled(QObject *sender, const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        // Without a TApplication there is no OnException to consult, so the plain box is used.
        if (auto *app = TApplication::Instance())
            app->HandleException(sender, e);
        else
            TApplication::ShowException(e);
    }
}
