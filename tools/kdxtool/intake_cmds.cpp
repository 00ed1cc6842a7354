// import, export and find: the agency's intake of exchange files into its database, for batch work.
#include "commands.h"

#include <app/record/applyfile.h>
#include <intake/intakeplace.h>
#include <intake/intakestore.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;

void out(const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

void printErr(const QString &text)
{
    const QByteArray b = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

// A reason on the file's line: no line break or tab of a server's message may split it.
QString oneLine(const QString &text) { return text.simplified(); }

// Leading options: "--test" takes the test servers, "--" ends the options. False on an unknown one.
bool takeOptions(QStringList &args, bool &test)
{
    test = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString o = args.takeFirst();
        if (o == QLatin1String("--"))
            return true;
        if (o != QLatin1String("--test"))
            return false;
        test = true;
    }
    return true;
}

int usage(const char *text)
{
    printErr(QStringLiteral("usage: kdxtool ") + QLatin1String(text));
    return kExitError;
}

// The connection to the intake's servers and the store on it; connecting again (to the next server when
// one is gone) after a failure.
class TIntakeRun
{
public:
    explicit TIntakeRun(bool test) { SetupIntakeConnection(FConnection, test); }

    TIntakeStore &Store()
    {
        if (!FStore || !FConnection.Connected()) {
            FStore.reset();
            FConnection.Open();
            FStore.emplace(*FConnection.AppServer());
        }
        return *FStore;
    }
    // After a failure: whether the server still answers; if not, the next use connects again.
    bool Alive()
    {
        try {
            if (FStore && FConnection.Connected()) {
                FConnection.AppServer()->GetServerName();
                return true;
            }
        } catch (const Exception &) {
        }
        FStore.reset();
        FConnection.SetConnected(false);
        return false;
    }

private:
    THMIDASConnection FConnection;
    std::optional<TIntakeStore> FStore;
};

bool parseNumber(const QString &text, qint64 &n)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    n = text.toLongLong();
    return true;
}

} // namespace

int cmdImport(const QStringList &argsIn)
{
    QStringList files = argsIn;
    bool test = false;
    if (!takeOptions(files, test) || files.isEmpty())
        return usage("import [--test] FILE.KDX...");
    TIntakeRun run(test);
    QList<qint64> numbers;   // reserved and not yet used
    bool all = true;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        const auto refused = [&](const QString &reason) {
            out(file + QLatin1Char('\t') + QStringLiteral("refused: ") + oneLine(reason) + QLatin1Char('\n'));
            all = false;
        };
        TApplyRecord a;
        const TLoadResult loaded = LoadApplyFile(file, a);
        if (loaded.Outcome == loRefused) {
            refused(VersionMismatchMessage());
            continue;
        }
        if (loaded.Outcome == loStopped) {
            refused(QStringLiteral("讀取未完成: %1 的值無法使用").arg(loaded.StoppedKey));
            continue;
        }
        // One try, and a second on the next server when the connection was lost: a number whose import did
        // reach the server is found there and reported, never imported twice.
        std::optional<qint64> number;
        QString failure;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                TIntakeStore &store = run.Store();
                if (number) {
                    TIntakeEntry there;
                    if (store.Export(*number, there)) {
                        failure.clear();
                        break;
                    }
                }
                if (!number) {
                    if (numbers.isEmpty())
                        numbers = store.ReserveNumbers(int(qMin<qsizetype>(files.size() - i, 100)));
                    number = numbers.takeFirst();
                }
                store.Import(a, *number);
                failure.clear();
                break;
            } catch (const EIntakeRefused &e) {
                failure = e.Message();
                break;
            } catch (const Exception &e) {
                failure = e.Message();
                if (run.Alive())
                    break;
            }
        }
        if (failure.isEmpty())
            out(file + QLatin1Char('\t') + QString::number(*number) + QLatin1Char('\n'));
        else
            refused(failure);
    }
    return all ? kExitOk : kExitError;
}

int cmdExport(const QStringList &argsIn)
{
    QStringList args = argsIn;
    bool test = false;
    qint64 number = 0;
    if (!takeOptions(args, test) || args.size() != 2 || args[1].isEmpty())
        return usage("export [--test] NUMBER OUT.KDX");
    if (!parseNumber(args[0], number)) {
        printErr(QStringLiteral("%1: 受理編號只能是數字").arg(args[0]));
        return kExitError;
    }
    try {
        TIntakeRun run(test);
        TIntakeEntry entry;
        if (!run.Store().Export(number, entry)) {
            printErr(QStringLiteral("沒有受理編號 %1 的申請書").arg(number));
            return kExitError;
        }
        SaveApplyFile(args[1], entry.Application);
        return kExitOk;
    } catch (const Exception &e) {
        printErr(e.Message());
        return kExitError;
    }
}

int cmdFind(const QStringList &argsIn)
{
    QStringList args = argsIn;
    bool test = false;
    if (!takeOptions(args, test) || args.isEmpty())
        return usage("find [--test] KEY=TEXT...");
    QList<TIntakeCondition> conditions;
    for (const QString &a : args) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        TIntakeCondition c;
        c.Key = eq < 0 ? a : a.left(eq);
        c.Text = eq < 0 ? QString() : a.mid(eq + 1);
        // The members of a dump and the number: the keys of the lines find prints.
        if (eq < 0 || !TIntakeStore::IsQueryKey(c.Key) || c.Key == kIntakeDateColumn) {
            printErr(eq < 0 ? QStringLiteral("%1: KEY=TEXT is expected").arg(a) : QStringLiteral("unknown key %1").arg(c.Key));
            return kExitError;
        }
        conditions << c;
    }
    try {
        TIntakeRun run(test);
        for (const TIntakeEntry &e : run.Store().Find(conditions))
            out(ApplyJson(e.Application, QString::number(e.IntakeNo), true));
        return kExitOk;
    } catch (const Exception &e) {
        printErr(e.Message());
        return kExitError;
    }
}
