/*
 * Runs the built kdxtool as a separate process and judges it by exit code, messages, standard
 * output and the files it leaves. Each table row gives a command line, the expected code and a
 * piece of the error text; SetUp writes small input files into a temporary folder, run fills in
 * the paths and starts the tool, and the row's check then looks at the results. A last test chains
 * dump and make and expects the original bytes. The program and the data folder are found through
 * KDX_BIN_DIR and KDX_TEST_DATA.
 */
#include "recordfixtures.h"

#include <common/printers.h>
#include <app/record/applyfile.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

using namespace fixtures;

namespace {

struct TRun {
    // Stays -1 when the tool did not start or finish in time and becomes -2 after a crash; no row
    // expects either, so both fail.
    int Exit = -1;
    QByteArray Out;
    QString Err;
};

struct ToolRow {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    QStringList args;          // "@" stands for the temporary folder, "%" for the data folder
    int exit;
    const char *errContains;   // UTF-8, may be empty
    // Left empty where code and message say enough; otherwise it gets the folder with a slash at
    // the end, ready for a file name.
    std::function<void(const TRun &, const QString &dir)> check;
};

class Kdxtool : public testing::TestWithParam<ToolRow>
{
protected:
    // googletest makes a new fixture object for each row, so an out.KDX found by a check can only
    // come from that row's run.
    QTemporaryDir dir;

    void SetUp() override
    {
        // As a number this equals the 1.0 of stop.KDX, yet the rows expect it to be refused: the
        // version has to match as text.
        writeBytes(dir.filePath("v100.KDX"), kdx("[VERSION]\nVer=1.00\n"));
        // The version is accepted and the name can be read, but a count of "x" is no number, so
        // loading stops halfway.
        writeBytes(dir.filePath("stop.KDX"), kdx("[VERSION]\nVer=1.0\n[APPLY_DATA]\nAPPLNAME_CHI=公司\n"
                                                 "[PRODUCT_DATA]\nOTHER_CHI_COUNT=x\n"));
        writeBytes(dir.filePath("unknown.json"), R"({"CNAME": "a", "COLOR": "red"})");
        writeBytes(dir.filePath("korean.json"), QString::fromUtf8(R"({"APPLNAME_CHI": "한국"})").toUtf8());
        // Mixes the ways a field can be given: text, null, a list, an item without R_ID, and many
        // fields not named at all.
        writeBytes(dir.filePath("partial.json"),
                   QString::fromUtf8(R"({"CNAME": "產品", "SAMP_SIGN": null, "SAMP_REFUND": "否",)"
                                     R"( "REPORT_DATA": [{"R_NAME": "外觀"}], "OTHER_ENG": ["a", "b"]})")
                       .toUtf8());
        writeBytes(dir.filePath("badanswer.json"), R"({"SAMP_SIGN": "Y"})");
    }

    TRun run(QStringList args) const
    {
        // args is a copy, so the row keeps its placeholders. Each '@' and '%' is replaced wherever
        // it stands, so no argument can carry one literally.
        for (QString &a : args)
            a.replace(QLatin1Char('@'), dir.path() + QLatin1Char('/')).replace(QLatin1Char('%'), QStringLiteral(KDX_TEST_DATA "/"));
        QProcess p;
        p.start(QStringLiteral(KDX_BIN_DIR "/tools/kdxtool"), args);
        TRun r;
        if (!p.waitForFinished(30000))
            return r;
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.Out = p.readAllStandardOutput();
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
};

TEST_P(Kdxtool, ExitCodeOutputAndFiles)
{
    const auto &row = GetParam();
    const TRun r = run(row.args);
    // EXPECT lets the test go on after a wrong code, so the message and the row's check are
    // reported too.
    EXPECT_EQ(r.Exit, row.exit) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(row.errContains))) << r.Err.toStdString();
    if (row.check)
        row.check(r, dir.path() + QLatin1Char('/'));
}

// Output that does not parse is reported with its text, and the caller goes on with an empty
// object.
QJsonObject json(const TRun &r)
{
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(r.Out, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << r.Out.constData();
    return d.object();
}

const QByteArray &fullBytes()
{
    static const QByteArray b = readBytes(dataFile("full.KDX"));
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Kdxtool,
    testing::Values(
        ToolRow{"dump_loaded", {"dump", "%full.KDX"}, 0, "",
                [](const TRun &r, const QString &) {
                    const QJsonObject o = json(r);
                    EXPECT_EQ(o.size(), 34 + 1);   // every field and the test items
                    EXPECT_EQ(o["CNAME"].toString(), u("交換式電源供應器"));
                    EXPECT_EQ(o["SAMP_SIGN"].toString(), u("是"));
                    EXPECT_EQ(o["OTHER_CHI"].toArray().size(), 2);
                    EXPECT_TRUE(o["SAM_NAME_ENG"].toArray().isEmpty());
                    const QJsonArray items = o["REPORT_DATA"].toArray();
                    // ASSERT leaves the lambda here, so the items below are not indexed when the
                    // count is wrong.
                    ASSERT_EQ(items.size(), 3);
                    EXPECT_EQ(items[0].toObject()["R_ID"].toString(), u("A001"));
                    EXPECT_EQ(items[1].toObject()["R_NAME"].toString(), u("溫升試驗"));
                }},
        ToolRow{"dump_other_version", {"dump", "@v100.KDX"}, 2, "無法讀取!資料版本不符!",
                [](const TRun &r, const QString &) { EXPECT_TRUE(r.Out.isEmpty()); }},
        ToolRow{"dump_missing_file", {"dump", "@none.KDX"}, 2, "無法讀取!資料版本不符!", {}},
        ToolRow{"dump_stopped", {"dump", "@stop.KDX"}, 3, "OTHER_CHI_COUNT",
                [](const TRun &r, const QString &) {
                    // Exit code 3 still comes with output: the fields read before the stop are
                    // printed, and the error text names the key that stopped it.
                    const QJsonObject o = json(r);
                    EXPECT_EQ(o["APPLNAME_CHI"].toString(), u("公司"));
                    EXPECT_EQ(o["TEST_KIND"].toString(), u("2"));   // not reached: still cleared
                    EXPECT_TRUE(o["SAMP_SIGN"].isNull());
                }},
        ToolRow{"copy_is_byte_exact", {"copy", "%full.KDX", "@out.KDX"}, 0, "",
                [](const TRun &, const QString &d) { EXPECT_EQ(readBytes(d + "out.KDX"), fullBytes()); }},
        ToolRow{"copy_refused_writes_nothing", {"copy", "@v100.KDX", "@out.KDX"}, 2, "無法讀取!資料版本不符!",
                [](const TRun &, const QString &d) { EXPECT_FALSE(QFile::exists(d + "out.KDX")); }},
        ToolRow{"copy_stopped_writes_nothing", {"copy", "@stop.KDX", "@out.KDX"}, 3, "OTHER_CHI_COUNT",
                [](const TRun &, const QString &d) { EXPECT_FALSE(QFile::exists(d + "out.KDX")); }},
        ToolRow{"copy_unwritable", {"copy", "%full.KDX", "@no/dir/out.KDX"}, 1, "Unable to write to", {}},
        ToolRow{"make_partial", {"make", "@partial.json", "@out.KDX"}, 0, "",
                [](const TRun &, const QString &d) {
                    TApplyRecord a;
                    ASSERT_EQ(LoadApplyFile(d + "out.KDX", a).Outcome, loLoaded);
                    // Starts from the cleared record, so the null SAMP_SIGN and the fields missing
                    // from the JSON must both end as a new record has them.
                    TApplyRecord expected;
                    expected.CNAME = u("產品");
                    expected.SAMP_REFUND = ynNo;
                    expected.TestItems = {{QString(), u("外觀")}};
                    expected.OTHER_ENG = {u("a"), u("b")};
                    EXPECT_EQ(a, expected);
                }},
        ToolRow{"make_unknown_member", {"make", "@unknown.json", "@out.KDX"}, 1, "COLOR",
                [](const TRun &, const QString &d) { EXPECT_FALSE(QFile::exists(d + "out.KDX")); }},
        ToolRow{"make_unencodable_names_field", {"make", "@korean.json", "@out.KDX"}, 1, "申請人中文名稱",
                [](const TRun &, const QString &d) { EXPECT_FALSE(QFile::exists(d + "out.KDX")); }},
        ToolRow{"make_bad_answer", {"make", "@badanswer.json", "@out.KDX"}, 1, "SAMP_SIGN", {}},
        ToolRow{"make_not_json", {"make", "%full.KDX", "@out.KDX"}, 1, "JSON", {}},
        ToolRow{"usage", {"dump"}, 1, "usage", {}}),
    [](const auto &r) { return std::string(r.param.name); });

// dump and make are inverse: the fixture goes through JSON and comes back byte for byte.
TEST(KdxtoolRoundTrip, DumpThenMakeGivesTheFileBack)
{
    QTemporaryDir dir;
    QProcess dump;
    // Has to be set before start, since the redirection is applied when the process is launched.
    dump.setStandardOutputFile(dir.filePath("full.json"));
    dump.start(QStringLiteral(KDX_BIN_DIR "/tools/kdxtool"), {"dump", dataFile("full.KDX")});
    // make reads full.json, so dump must have ended and its output be complete before the second
    // process starts.
    ASSERT_TRUE(dump.waitForFinished(30000));
    ASSERT_EQ(dump.exitCode(), 0);
    QProcess make;
    make.start(QStringLiteral(KDX_BIN_DIR "/tools/kdxtool"), {"make", dir.filePath("full.json"), dir.filePath("x.KDX")});
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0);
    // Comparing bytes also covers the order of sections and keys and the line ends, which
    // comparing two records would miss.
    EXPECT_EQ(readBytes(dir.filePath("x.KDX")), fullBytes());
}

} // namespace
