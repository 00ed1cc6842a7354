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
    const auto takeNumber = [&](TIntakeStore &store, qsizetype from) {
        if (numbers.isEmpty())
            numbers = store.ReserveNumbers(int(qMin<qsizetype>(files.size() - from, 100)));
        return numbers.takeFirst();
    };
    // One file on its own: one try, and a second on the next server when the connection was lost; a number
    // whose import did reach the server is found there and reported, never imported twice. Empty when imported.
    const auto importOne = [&](const TApplyRecord &a, std::optional<qint64> &number, qsizetype at) {
        QString failure;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                TIntakeStore &store = run.Store();
                if (number) {
                    TIntakeEntry there;
                    if (store.Export(*number, there))
                        return QString();
                } else {
                    number = takeNumber(store, at);
                }
                store.Import(a, *number);
                return QString();
            } catch (const EIntakeRefused &e) {
                return e.Message();
            } catch (const Exception &e) {
                failure = e.Message();
                if (run.Alive())
                    break;
            }
        }
        return failure;
    };

    // Files go to the server a handful at a time, each in a transaction of its own, sent before the outcomes are
    // read; the lines still come in the order given.
    constexpr qsizetype kTogether = 16;
    bool all = true;
    for (qsizetype from = 0; from < files.size(); from += kTogether) {
        const qsizetype to = qMin(files.size(), from + kTogether);
        QStringList lines(to - from);
        QList<TIntakeImport> batch;
        QList<qsizetype> batchAt;
        for (qsizetype i = from; i < to; ++i) {
            TApplyRecord a;
            const TLoadResult loaded = LoadApplyFile(files[i], a);
            if (loaded.Outcome != loLoaded)
                lines[i - from] = QStringLiteral("refused: ") + oneLine(LoadFailureMessage(loaded));
            else {
                batch.append({std::move(a), 0});
                batchAt.append(i);
            }
        }
        bool together = !batch.isEmpty();
        if (together) {
            try {
                TIntakeStore &store = run.Store();
                for (qsizetype k = 0; k < batch.size(); ++k)
                    batch[k].IntakeNo = takeNumber(store, batchAt[k]);
                store.ImportAll(batch);
            } catch (const Exception &) {
                together = false;   // each file on its own says why
            }
        }
        // A failure is a refusal while the server still answers; otherwise the file is tried again, as is one
        // whose outcome the server never told.
        bool lost = false;
        if (together)
            for (const TIntakeImport &im : batch)
                if (im.Outcome == TIntakeImport::Failed) {
                    lost = !run.Alive();
                    break;
                }
        for (qsizetype k = 0; k < batch.size(); ++k) {
            TIntakeImport &im = batch[k];
            QString failure;
            std::optional<qint64> number;
            if (im.IntakeNo)
                number = im.IntakeNo;
            if (!together || im.Outcome == TIntakeImport::Unknown || (im.Outcome == TIntakeImport::Failed && lost))
                failure = importOne(im.Application, number, batchAt[k]);
            else if (im.Outcome != TIntakeImport::Imported)
                failure = im.Message;
            lines[batchAt[k] - from] = failure.isEmpty() ? QString::number(*number) : QStringLiteral("refused: ") + oneLine(failure);
        }
        for (qsizetype i = from; i < to; ++i) {
            all = all && !lines[i - from].startsWith(QLatin1String("refused: "));
            out(files[i] + QLatin1Char('\t') + lines[i - from] + QLatin1Char('\n'));
        }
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
