#pragma once
// The application object: the one place where an exception leaving an event handler becomes the error display.

#include <QApplication>

#include <exception>
#include <functional>

using TExceptionEvent = std::function<void(QObject *Sender, const std::exception &E)>;

class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    // The running application object, or nullptr when the QApplication is not ours.
    static TApplication *Instance();

    // The installed error handler (the base window installs the logging one); empty shows the plain error box.
    TExceptionEvent OnException;

    bool notify(QObject *receiver, QEvent *event) override;

    // Passes an exception to the installed handler or the plain display; the silent abort shows nothing.
    void HandleException(QObject *sender, const std::exception &e);
    // The platform's standard error box: beep, then the message text.
    static void ShowException(const std::exception &e);
};

// Runs fn and sends whatever it throws to the application's error display, as an event handler would.
void RunHandled(QObject *sender, const std::function<void()> &fn);
