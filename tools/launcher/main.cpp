// kdx-launcher: a small stand-in for the menu program. It holds the shared block, listens under the menu's window
// class name, starts a program of the family with its launch parameters, prints every server name it is told and
// sends the program the menu's commands.
#include <frame/exceptions.h>
#include <frame/launcher.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <unistd.h>
#endif

namespace {

// Works in one of three modes picked by the arguments: send a single command and exit, listen
// until standard input ends, or listen while a child program runs. Both listening modes first
// start a TLauncher, which holds the shared block and the endpoint, and then enter Qt's event
// loop, where link messages, input lines and the child's signals are handled. The child's own exit
// code is passed on, so it may coincide with one of the codes below.
constexpr int kExitUsage = 1;
constexpr int kExitNoAnswer = 3;
constexpr int kExitCannot = 4;

const char *const kUsage =
    "Usage:\n"
    "  kdx-launcher [--timeout MS] PROGRAM [P1 ... P8]\n"
    "      Opens this user's shared block \"Rondeo Execute Program Shared Mem\", listens as \"TVZQMenuDesktopForm\" and\n"
    "      starts PROGRAM with the launch parameters given (a program of the family takes eight). Prints\n"
    "      \"WM_SETMENU 2 1: NAME\" for every server name a program tells it. While the program runs, each line\n"
    "      on standard input sends a WM_SETAP command: \"N\" to the program (its window class is parameter 6),\n"
    "      \"CLASS N\" to another one. Commands: 0 end, 1 minimise, 2 or 3 restore, 4 re-align and repaint.\n"
    "      Ends with the program's exit code.\n"
    "  kdx-launcher [--timeout MS] --listen\n"
    "      Only listens and prints server names, until standard input ends.\n"
    "  kdx-launcher [--timeout MS] --send CLASS N\n"
    "      Sends WM_SETAP N to the running program whose window class is CLASS.\n"
    "  kdx-launcher --help\n"
    "\n"
    "A send waits at most MS milliseconds (default 3000) for the program to take the message.\n"
    "Exit status: 0 done (or the program's own), 1 wrong arguments, 3 nobody took the message,\n"
    "4 the launcher could not listen, open the block or start the program.\n";

void out(const QString &line)
{
    // The child writes to the same standard output, so each line is flushed at once to keep the
    // two in order and to reach a reader on a pipe without delay.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void err(const QString &line)
{
    std::fputs(("kdx-launcher: " + line).toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The whole text must be one decimal integer that fits an int: " 4 " gives 4, while "4x" and an
// empty text give nullopt. Negative numbers pass, so a caller that cannot take them checks for
// itself.
std::optional<int> number(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Sends one WM_SETAP command and says what came of it.
bool sendCommand(const QString &className, int command, int timeoutMs)
{
    // The program listens under its identifier as its window class takes it.
    const bool taken = SendLinkMessage(WindowClassNameOf(className), WM_SETAP, command, 0, nullptr, timeoutMs);
    out(QStringLiteral("WM_SETAP %1 -> %2: %3").arg(command).arg(className, taken ? QStringLiteral("sent")
                                                                                   : QStringLiteral("no answer")));
    return taken;
}

// The menu side: the block and the endpoint live as long as the launcher does.
class TLauncher
{
public:
    bool Start(QObject *parent)
    {
        try {
            // The block is opened before the endpoint exists because the message handler below
            // dereferences FBlock.
            FBlock = std::make_unique<TSharedMemory>(kLauncherBlockName, kLauncherBlockSize);
        } catch (const std::exception &e) {
            err(ExceptionMessage(e));
            return false;
        }
        FEndpoint = new TLinkEndpoint(parent);
        // Set before Listen, so no message can arrive while there is no handler. Every message is
        // answered with 0, whether it was printed or not.
        FEndpoint->OnMessage = [this](TLinkEndpoint *, quint16 msg, qintptr wParam, qintptr lParam) -> qintptr {
            // Read while the sender waits: that is the only moment the name is sure to be in the block.
            if (msg == WM_SETMENU)
                out(QStringLiteral("WM_SETMENU %1 %2: %3").arg(wParam).arg(lParam).arg(ReadServerName(*FBlock)));
            return 0;
        };
        if (!FEndpoint->Listen(kLauncherClassName)) {
            err(QStringLiteral("another launcher already listens as ") + kLauncherClassName);
            return false;
        }
        out(QStringLiteral("listening as ") + kLauncherClassName);
        return true;
    }

private:
    std::unique_ptr<TSharedMemory> FBlock;
    TLinkEndpoint *FEndpoint = nullptr;
};

// Calls onLine for every line of standard input and onEnd when it closes.
void readInput(QObject *context, std::function<void(const QString &)> onLine, std::function<void()> onEnd)
{
#ifdef Q_OS_UNIX
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    // Shared between activations, so the start of a line that came in one read is still there when
    // the rest arrives.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, context, [=] {
        Guarded(context, [&] {
            char chunk[512];
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            // Zero is the end of input and a negative count a failed read; both end the reading.
            // The notifier must be switched off, since a descriptor at its end stays readable and
            // would fire again without pause.
            if (n <= 0) {
                notifier->setEnabled(false);
                onEnd();
                return;
            }
            buffer->append(chunk, n);
            qsizetype nl;
            // One read may bring several lines or a part of one: "1\n2\n3" delivers 1 and 2 and
            // keeps 3 until its line break comes. Decoding waits for the whole line, so a UTF-8
            // character split between two reads stays intact.
            while ((nl = buffer->indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(buffer->left(nl)).trimmed();
                buffer->remove(0, nl + 1);
                // Blank lines stop here; the command handler in main relies on it, as it takes the
                // last word without checking that there is one.
                if (!line.isEmpty())
                    onLine(line);
            }
        });
    });
#else
    Q_UNUSED(context);
    Q_UNUSED(onLine);
    Q_UNUSED(onEnd);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    RegisterLauncherMessages();

    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        // Help that was asked for is a result and goes to standard output with status 0; a call
        // without arguments gets the same text on standard error with status 1.
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? kExitUsage : 0;
    }

    int timeoutMs = kLinkTimeoutMs;
    if (args.first() == QLatin1String("--timeout")) {
        const auto ms = args.size() > 1 ? number(args.at(1)) : std::nullopt;
        if (!ms || *ms < 0) {
            err(QStringLiteral("--timeout needs a number of milliseconds"));
            return kExitUsage;
        }
        timeoutMs = *ms;
        // With the option cut off, the checks below count the arguments as if it had not been
        // given. "--timeout 500" alone leaves none, hence the second test for an empty list before
        // first() is used again.
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }

    if (args.first() == QLatin1String("--send")) {
        const auto command = args.size() == 3 ? number(args.at(2)) : std::nullopt;
        if (!command) {
            err(QStringLiteral("--send needs a window class and a command number"));
            return kExitUsage;
        }
        // Returns before a TLauncher is made, so a send does not compete for the listening name
        // and works beside a launcher that is already running.
        return sendCommand(args.at(1), *command, timeoutMs) ? 0 : kExitNoAnswer;
    }

    const bool listenOnly = args.first() == QLatin1String("--listen");
    if (listenOnly && args.size() != 1) {
        err(QStringLiteral("--listen takes no further arguments"));
        return kExitUsage;
    }
    if (!listenOnly && args.first().startsWith(QLatin1String("--"))) {
        err(QStringLiteral("unknown option ") + args.first());
        return kExitUsage;
    }
    const QString program = args.first();
    const QStringList params = args.mid(1);
    if (params.size() > 8) {
        err(QStringLiteral("a program of the family takes at most eight parameters"));
        return kExitUsage;
    }

    TLauncher launcher;
    if (!launcher.Start(&app))
        return kExitCannot;

    if (listenOnly) {
        readInput(&app, [](const QString &) {}, [] { QCoreApplication::quit(); });
        return app.exec();
    }

    // Index 5 is parameter 6. With fewer parameters value() gives an empty string, which is
    // reported only when a line without a class needs it.
    const QString programClass = params.value(5);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setInputChannelMode(QProcess::ManagedInputChannel);   // standard input stays the launcher's
    QObject::connect(&child, &QProcess::finished, &app, [](int code, QProcess::ExitStatus status) {
        out(status == QProcess::NormalExit ? QStringLiteral("program exited %1").arg(code)
                                           : QStringLiteral("program crashed"));
        QCoreApplication::exit(status == QProcess::NormalExit ? code : kExitCannot);
    });
    // A program that never started emits no finished signal, so the loop has to be ended here.
    // Other errors are left alone: after a crash, finished still follows and sets the exit status.
    QObject::connect(&child, &QProcess::errorOccurred, &app, [&child](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            err(QStringLiteral("cannot start ") + child.program());
            QCoreApplication::exit(kExitCannot);
        }
    });
    readInput(
        &app,
        [&](const QString &line) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The last word is the command and an optional first word the target: "4" goes to
            // programClass, "ABC 4" to ABC.
            const auto command = number(words.last());
            if (!command || words.size() > 2) {
                err(QStringLiteral("not a command: ") + line);
                return;
            }
            const QString target = words.size() == 2 ? words.first() : programClass;
            if (target.isEmpty()) {
                err(QStringLiteral("the program has no window class (parameter 6)"));
                return;
            }
            sendCommand(target, *command, timeoutMs);
        },
        [] {});
    child.start(program, params);
    return app.exec();
}
