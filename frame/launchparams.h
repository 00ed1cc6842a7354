#pragma once
// The launcher's eight positional parameters, parsed once, with the rules the frame and the server selection
// read from them.

#include <QString>
#include <QStringList>

#include <optional>

class TLaunchParams
{
public:
    TLaunchParams() = default;
    // The program's command line after the program path (or what a test put in its place).
    explicit TLaunchParams(QStringList Arguments);
    static TLaunchParams FromCommandLine();

    // Parameter n (1-based); a missing one reads as empty text.
    QString Param(int n) const { return n >= 1 ? FArguments.value(n - 1) : QString(); }
    int Count() const { return int(FArguments.size()); }
    // Every argument given, beyond the eighth too (the log's start line lists them all).
    const QStringList &Arguments() const { return FArguments; }

    QString Operator() const { return Param(3); }
    QString ProgramID() const { return Param(6); }
    QString Title() const { return Param(7); }

    // Six or more parameters: the program was started by the launcher. It then names its window class after
    // parameter 6, listens for the launcher, installs the logging error handler and logs its start and end.
    bool FromLauncher() const { return Count() >= 6; }
    // Parameter 1 contains "TEST" or parameter 3 contains "測試" (case-sensitive): the test server list.
    bool TestMode() const;
    // Parameter 7 begins with "*": the test server section without the built-in test server.
    bool TestSection() const;
    // The last character of parameter 8 is "R".
    bool ReadOnly() const;
    // Parameter 6 contains "RP" or "MC": the idle timer is re-armed after navigator actions in browse mode.
    bool RearmsIdleTimer() const;

private:
    QStringList FArguments;
};

// The program's launch arguments: its command line after the program path, or what a test put in its place.
QStringList LaunchArguments();
void SetLaunchArguments(std::optional<QStringList> Arguments);
