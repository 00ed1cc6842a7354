#pragma once
// The application object. Errors are caught where the toolkit calls our code (Guarded); notify stays only as a
// last net for one that slipped through, and counts what it caught so that tests can tell.

#include <frame/exceptions.h>

#include <QApplication>

#include <exception>

class TApplication : public QApplication
{
    Q_OBJECT
public:
    // Installs the error box as the error display of the ground.
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    // The running application object, or nullptr when the QApplication is not ours.
    static TApplication *Instance();

    bool notify(QObject *receiver, QEvent *event) override;
    // How many errors reached notify instead of a guard.
    int NetCatches() const { return FNetCatches; }

    // The platform's standard error box: beep, then the message text.
    static void ShowException(const std::exception &e);

private:
    int FNetCatches = 0;
};
