/*
 * Checks the action log against real files in a temporary folder, then the entry texts and the
 * handler that logs and shows errors. The LogFile fixture points the process-wide log folder at a
 * fresh directory and undoes that afterwards; its helpers read and fill the file directly, so
 * results don't depend on the code under test. LogTrim adds size rows to it, and AppHandler adds
 * the installed error handler and a record of the dialogs. Errors travel from a Thrower's event
 * through Guarded to that handler. The entry tests only compare strings and need no log file.
 */
#include <common/printers.h>
#include <common/testdialogs.h>
#include <frame/big5.h>
#include <frame/exceptions.h>
#include <frame/log.h>
#include <gui/application.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class LogFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetLogFolder(dir.path());
    }
    // An empty folder name puts the log back beside the program; otherwise the setting would
    // outlive the directory, which is removed along with the fixture.
    void TearDown() override { SetLogFolder(QString()); }

    // A file that can't be opened reads as empty, so tests that must tell a missing log from an
    // empty one ask QFileInfo::exists instead.
    QByteArray contents() const
    {
        QFile f(LogFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Splits on LF only and then takes one CR off each piece: "a\r\nb\r\n" gives "a", "b" and an
    // empty last piece, which is dropped. A lone CR does not separate lines here.
    QList<QByteArray> lines() const
    {
        QList<QByteArray> out = contents().split('\n');
        if (!out.isEmpty() && out.constLast().isEmpty())
            out.removeLast();
        for (auto &l : out)
            if (l.endsWith('\r'))
                l.chop(1);
        return out;
    }
    // Closing happens when f goes out of scope, so the text is on disk before the caller trims. A
    // count of 0 still creates an empty file.
    void writeNumbered(int count) const
    {
        QByteArray all;
        for (int i = 1; i <= count; ++i)
            all += "line " + QByteArray::number(i) + "\r\n";
        QFile f(LogFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(all);
    }
    // Replacing a file by a new one of the same name normally changes this number even when the
    // text is equal. A failed stat gives 0.
    static ino_t inode(const QString &name)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_ino : 0;
    }

    QTemporaryDir dir;
};

TEST_F(LogFile, LivesBesideTheProgramUnlessMoved)
{
    SetLogFolder(QString());
    EXPECT_EQ(LogFileName(), QCoreApplication::applicationDirPath() + QStringLiteral("/Action.Log"));
    SetLogFolder(dir.path());
    EXPECT_EQ(LogFileName(), dir.path() + QStringLiteral("/Action.Log"));
}

TEST_F(LogFile, LineHasDateProgramAndTextInBig5WithCrLf)
{
    WriteLog(QStringLiteral("動作: 程式結束"));
    WriteLog(QStringLiteral("second"));
    // The line ends are checked on the raw bytes because lines() strips the CR.
    const QByteArray raw = contents();
    EXPECT_EQ(raw.count("\r\n"), 2);
    EXPECT_TRUE(raw.endsWith("\r\n"));
    const auto got = lines();
    ASSERT_EQ(got.size(), 2);
    const QString first = Big5::decode(got.at(0));
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The program name is escaped since it may hold characters such as a dot that mean something
    // in a pattern.
    const QRegularExpression shape(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ") +
                                   QRegularExpression::escape(program) + QStringLiteral(" - 動作: 程式結束$"));
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(got.at(0).contains(Big5::encode(QStringLiteral("程式結束"))));
    EXPECT_TRUE(got.at(1).endsWith(" - second"));
}

// Single-digit month, day, hour, minute and second are chosen so that a lost leading zero would
// show.
TEST_F(LogFile, LineFormatFixesFieldWidths)
{
    const QDateTime at(QDate(2003, 5, 7), QTime(8, 4, 9));
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(LogLine(QStringLiteral("x"), at), QStringLiteral("2003/05/07 08:04:09 ") + program + QStringLiteral(" - x"));
}

TEST_F(LogFile, FolderThatCannotBeWrittenDropsTheLineSilently)
{
    // A plain file stands where the folder should be: nothing can be created below it, not even by root.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The log path now runs through a plain file, so opening it fails whatever the permissions
    // are.
    SetLogFolder(blocker.fileName());
    EXPECT_NO_THROW(WriteLog(QStringLiteral("lost")));
    EXPECT_NO_THROW(TrimLog());
    EXPECT_FALSE(QFileInfo::exists(LogFileName()));
}

struct TrimRow {
    const char *name;
    int lines;
    // Otherwise the number of the oldest line that stays, lines - 3000 + 1: 5000 lines give 2001,
    // 3001 give 2.
    int firstKept;   // 0: the file is not rewritten at all
};

// LogFile is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LogTrim : public LogFile, public testing::WithParamInterface<TrimRow> {};

TEST_P(LogTrim, KeepsTheNewest3000InOrder)
{
    const TrimRow &r = GetParam();
    writeNumbered(r.lines);
    const QByteArray before = contents();
    const ino_t was = inode(LogFileName());
    TrimLog();
    if (r.firstKept == 0) {
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(inode(LogFileName()), was);   // untouched, not rewritten with the same text
        return;
    }
    const auto got = lines();
    ASSERT_EQ(got.size(), kLogMaxLines);
    EXPECT_EQ(got.first(), "line " + QByteArray::number(r.firstKept));
    EXPECT_EQ(got.last(), "line " + QByteArray::number(r.lines));
    // ASSERT stops at the first wrong line, where EXPECT could report thousands.
    for (int i = 0; i < got.size(); ++i)
        ASSERT_EQ(got.at(i), "line " + QByteArray::number(r.firstKept + i));
    EXPECT_EQ(contents().count("\r\n"), kLogMaxLines);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogTrim,
                         testing::Values(TrimRow{"empty", 0, 0}, TrimRow{"l2999", 2999, 0}, TrimRow{"l3000", 3000, 0},
                                         TrimRow{"l3001_loses_first", 3001, 2}, TrimRow{"l5000", 5000, 2001}),
                         [](const auto &r) { return std::string(r.param.name); });

// The ends cycle through CRLF, CR and LF. Of 3002 lines the two oldest go, so n3 comes first. As
// lines() splits on LF alone, the count of 3000 also requires that lines which ended in a bare CR
// are written back with an LF.
TEST_F(LogFile, TrimCountsLinesEndedByLfOrCrAndAWithoutEnd)
{
    QByteArray all;
    for (int i = 1; i <= 3001; ++i)
        all += "n" + QByteArray::number(i) + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r");
    all += "tail";   // 3002 lines in all
    QFile f(LogFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(all);
    f.close();
    TrimLog();
    const auto got = lines();
    ASSERT_EQ(got.size(), kLogMaxLines);
    EXPECT_EQ(got.first(), "n3");
    EXPECT_EQ(got.last(), "tail");
}

TEST_F(LogFile, TrimKeepsBig5TextByteForByte)
{
    const QByteArray chinese = Big5::encode(QStringLiteral("功許申請書"));   // second bytes include 0x5C
    QByteArray all;
    for (int i = 0; i < 3005; ++i)
        all += chinese + QByteArray::number(i) + "\r\n";
    QFile f(LogFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(all);
    f.close();
    TrimLog();
    // Numbering starts at 0, so of 3005 lines those numbered 0 to 4 go. The search text puts the 5
    // right after the Chinese text, so it can't match inside 15 or 25.
    EXPECT_EQ(contents(), all.mid(all.indexOf(chinese + "5\r\n")));
}

TEST_F(LogFile, TrimThatFailsHalfWayLeavesTheOldLogWhole)
{
    writeNumbered(5000);
    const QByteArray before = contents();
    // Writes beyond 4 KiB fail in this process while the limit holds: the new file cannot be completed.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Crossing the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // write fail with an error instead. It must therefore be ignored before the limit drops and
    // restored only after the limit is back.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so an ordinary user may raise it again. The 3000 lines to
    // keep take 11 bytes each, 33000 in all, far above 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TrimLog();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(contents(), before);
    // The half-written new file must be gone too, not left beside the log.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Action.Log")});
}

// ---- Entry texts -------------------------------------------------------------------------------------------

TEST(LogEntry, StartWritesPathParametersAndHidesTheSecond)
{
    // The empty fifth parameter stays visible as two spaces in a row, because each item is
    // followed by a space. That is also why a space stands before the closing bracket when there
    // are no parameters at all.
    const QStringList six{QStringLiteral("RUN"), QStringLiteral("secret"), QStringLiteral("王小明"),
                          QStringLiteral("p4"), QString(), QStringLiteral("KDX5172")};
    EXPECT_EQ(StartEntry(QStringLiteral("/opt/kdx/kdx5172"), six),
              QStringLiteral("動作: 程式執行 (ParamStr: /opt/kdx/kdx5172 RUN *** 王小明 p4  KDX5172 )"));
    EXPECT_FALSE(StartEntry(six).contains(QStringLiteral("secret")));
    EXPECT_TRUE(StartEntry(six).startsWith(QStringLiteral("動作: 程式執行 (ParamStr: ") +
                                           QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) +
                                           QStringLiteral(" RUN *** ")));
    EXPECT_EQ(StartEntry(QStringLiteral("p"), {}), QStringLiteral("動作: 程式執行 (ParamStr: p )"));
    EXPECT_EQ(EndEntry(), QStringLiteral("動作: 程式結束"));
}

TEST(LogEntry, ErrorOfAComponentNamesItsClassAndName)
{
    QLineEdit edit;
    edit.setObjectName(QStringLiteral("HEdit1"));
    EXPECT_EQ(ErrorEntry(&edit, EConvertError(QStringLiteral("'x' 不是有效的日期"))),
              QStringLiteral("錯誤: 程式執行錯誤 (SenderClassName: \"QLineEdit\", SenderName: \"HEdit1\", "
                             "ExceptionClassName: \"EConvertError\", Message: \"'x' 不是有效的日期\")"));
}

TEST(LogEntry, ErrorOfANonComponentWritesOnlyItsClass)
{
    // This object has no object name and the SenderName field is left out entirely. A plain
    // QObject class name alone does not cause that: the named Thrower further down gets the field.
    QObject helper;
    EXPECT_EQ(ErrorEntry(&helper, std::runtime_error("boom")),
              QStringLiteral("錯誤: 程式執行錯誤 (SenderClassName: \"QObject\", "
                             "ExceptionClassName: \"std::runtime_error\", Message: \"boom\")"));
}

// ---- The application-wide handler --------------------------------------------------------------------------

class Thrower : public QObject
{
public:
    // Must be set before the event is delivered; calling an empty std::function would itself throw
    // std::bad_function_call.
    std::function<void()> Throw;
    // The guard sits inside the handler, so the exception is dealt with before it could unwind
    // through Qt's event delivery. Without Q_OBJECT the class reports itself as "QObject", which
    // is the name the log line shows.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            Guarded(this, [this] { Throw(); });
        return QObject::event(e);
    }
};

class AppHandler : public LogFile
{
protected:
    void SetUp() override
    {
        LogFile::SetUp();
        ASSERT_NE(TApplication::Instance(), nullptr);
        InstallAppException();
    }
    // The handler is process-wide and has to be removed before the next test. The base TearDown
    // runs last, as the log folder belongs to it.
    void TearDown() override
    {
        SetErrorHandler(nullptr);
        EXPECT_EQ(TApplication::Instance()->NetCatches(), 0);   // the guard took every error, not the last net
        LogFile::TearDown();
    }
    // sendEvent runs the handler before it returns and doesn't take ownership, so the event can
    // live on the stack and the results can be checked at once.
    void deliver(Thrower &t)
    {
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(&t, &e);
    }
    TTestDialogs dialogs;
};

TEST_F(AppHandler, LogsThenShowsAnErrorLeavingAnEventHandler)
{
    Thrower t;
    t.setObjectName(QStringLiteral("Timer1"));
    t.Throw = [] { throw EInOutError(QStringLiteral("磁碟片無法讀取")); };
    deliver(t);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_EQ(dialogs.Messages.first().Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("磁碟片無法讀取"));
    const auto got = lines();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(Big5::decode(got.first())
                    .endsWith(QStringLiteral(" - 錯誤: 程式執行錯誤 (SenderClassName: \"QObject\", SenderName: "
                                             "\"Timer1\", ExceptionClassName: \"EInOutError\", Message: "
                                             "\"磁碟片無法讀取\")")));
}

// Tries three ways in: thrown within an event, thrown directly under Guarded, and handed straight
// to AppException.
TEST_F(AppHandler, SilentAbortPassesWithoutLineOrBox)
{
    Thrower t;
    t.Throw = [] { Abort(); };
    deliver(t);
    Guarded(&t, [] { Abort(); });
    AppException(&t, EAbort(QStringLiteral("x")));
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(LogFileName()));
}

TEST_F(AppHandler, UnwritableLogStillShowsTheError)
{
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetLogFolder(blocker.fileName());
    Thrower t;
    t.Throw = [] { throw std::runtime_error("plain"); };
    deliver(t);
    // Exactly one box is expected, so the failed log write must not add a message of its own.
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("plain")});
}

TEST_F(AppHandler, WithoutTheHandlerThePlainBoxShowsAndNothingIsLogged)
{
    // Undoes what SetUp installed. Guarded still catches the error and its text is still shown,
    // but the log entry comes only from the handler.
    SetErrorHandler(nullptr);
    Thrower t;
    t.Throw = [] { throw std::runtime_error("plain"); };
    deliver(t);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("plain")});
    EXPECT_FALSE(QFileInfo::exists(LogFileName()));
}

} // namespace
