/*
 * Checks SaveApplyFile and LoadApplyFile against real files in temporary folders: the bytes
 * written, the values read back, and what is left after a refusal or a failure. Known-file tests
 * compare with stored data files, round-trip rows save a record and load it into one that already
 * holds text, and load rows turn a short text into a file and look at the outcome, the key that
 * stopped the load and the record. Save errors arrive as EApplyFieldError for a value the file
 * cannot carry and as EIniFileException for a file that cannot be written. The failure tests then
 * check that the old bytes survive and no extra file stays behind. The last test examines the
 * field tables, because colliding key names would break the load.
 */
#include "recordfixtures.h"

#include <common/printers.h>
#include <app/record/applyfile.h>
#include <frame/inifile.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// Each test gets its own fixture object and so its own folder, which QTemporaryDir deletes when
// the fixture is destroyed.
class ApplyFile : public testing::Test
{
protected:
    QTemporaryDir dir;
    // Only builds a name inside the folder and creates nothing, so a save to it is a first save
    // unless the test has copied a file there. Tests that list the folder rely on the default
    // name.
    QString path(const char *name = "TWRPT000.KDX") const { return dir.filePath(QLatin1String(name)); }
};

// Comparing bytes also pins the encoding, line ends and key order, which a save followed by a load
// would not notice.
TEST_F(ApplyFile, WritesTheKnownApplicationByteForByte)
{
    SaveApplyFile(path(), fullApplication());
    EXPECT_EQ(readBytes(path()), readBytes(dataFile("full.KDX")));
}

TEST_F(ApplyFile, ReadsTheKnownFile)
{
    TApplyRecord a;
    const TLoadResult r = LoadApplyFile(dataFile("full.KDX"), a);
    EXPECT_EQ(r.Outcome, loLoaded);
    EXPECT_TRUE(r.StoppedKey.isEmpty());
    // The expected record is a separate fixture from the one saved above. It survives a further
    // save and load unchanged, as the "full" round-trip row shows.
    EXPECT_EQ(a, fullApplicationRead());
}

// The target exists before the save, so the result depends on the old text as well as on the
// record. Comparing with a stored result shows both which lines are replaced and which stay.
TEST_F(ApplyFile, RewritesTheDataSectionsAndKeepsTheRest)
{
    QFile::copy(dataFile("existing.KDX"), path());
    TApplyRecord a;
    a.TestItems = {{QString(), u("外觀檢查")}};
    a.SAMP_SIGN = ynNo;
    a.SAMP_REFUND = ynNo;
    SaveApplyFile(path(), a);
    EXPECT_EQ(readBytes(path()), readBytes(dataFile("existing_saved.KDX")));
}

// Loading and saving again must give the same bytes, so the reader and the writer have to agree on
// quoting. The reader removes one matching outer pair, and the writer puts a pair back where the
// bare value would otherwise change.
TEST_F(ApplyFile, ReadsAndWritesQuotedValuesByteForByte)
{
    TApplyRecord a;
    ASSERT_EQ(LoadApplyFile(dataFile("quoted.KDX"), a).Outcome, loLoaded);
    EXPECT_EQ(a.APPLNAME_CHI, u("'單引號'"));
    EXPECT_EQ(a.TYPE, u("'x\""));
    EXPECT_EQ(a.MODEL, u("\"A1\""));
    // Lines of a list keep their leading blanks, a value that is itself two quotes, and empty
    // entries, so a line's position in the list never shifts.
    EXPECT_EQ(a.OTHER_CHI, (QStringList{u("  縮排的要求"), u("\"\""), u("")}));
    EXPECT_EQ(a.OTHER_ENG, QStringList{u("tab\tend\t")});
    EXPECT_EQ(a.TestItems, (QList<TTestItem>{{u("'A'"), u("　全形空白　")}, {u(""), u("\"引號\"")}}));
    EXPECT_EQ(a.SAM_NAME_CHI, QStringList{u(" 張三 ")});
    EXPECT_EQ(a.SAMP_TIME, u("　"));
    SaveApplyFile(path(), a);
    EXPECT_EQ(readBytes(path()), readBytes(dataFile("quoted.KDX")));
}

// Quotes are added when a value has a blank at an edge or starts and ends with the same quote. A
// value of "A1" with its quotes is written as ""A1"", so removing one pair gives it back; A1 needs
// none, and neither does 'x", whose two ends differ.
TEST_F(ApplyFile, OnlyValuesWithEdgeBlanksOrQuotesAreWrittenInsideQuotes)
{
    TApplyRecord a;
    a.MODEL = u("\"A1\"");
    a.TYPE = u("A1");
    a.ENAME = u("'x\"");   // different quotes: read back as they stand
    a.OTHER_CHI = {u("  縮排"), u("一般")};
    a.TestItems = {{u("'A'"), u("名稱")}};
    SaveApplyFile(path(), a);
    const QString text = Big5::decode(readBytes(path()));
    // The line breaks at both ends of each pattern make it match a whole line; without them
    // TYPE=A1 would also be found inside a longer value.
    for (const char *line : {"\r\nMODEL=\"\"A1\"\"\r\n", "\r\nTYPE=A1\r\n", "\r\nENAME='x\"\r\n",
                             "\r\nOTHER_CHI0=\"  縮排\"\r\n", "\r\nOTHER_CHI1=一般\r\n", "\r\nR_ID0=\"'A'\"\r\n",
                             "\r\nR_NAME0=名稱\r\n"})
        EXPECT_TRUE(text.contains(u(line))) << line;
}

TEST_F(ApplyFile, ShrinkingSecondSaveLeavesNoKeyOfTheFirst)
{
    TApplyRecord longer = fullApplication();
    longer.OTHER_CHI = {u("1"), u("2"), u("3"), u("4"), u("5"), u("6")};
    longer.SAM_NAME_ENG = {u("a"), u("b"), u("c")};
    // These five go behind the items the fixture already has, so the first save writes far more
    // numbered keys than the second one needs.
    for (int i = 0; i < 5; ++i)
        longer.TestItems.append({u("R%1").arg(i), u("項目%1").arg(i)});
    SaveApplyFile(path(), longer);

    TApplyRecord shorter = fullApplication();
    shorter.OTHER_CHI = {u("1"), u("2")};
    shorter.TestItems.resize(1);
    SaveApplyFile(path(), shorter);
    // Saving the same record under a new name gives a reference that cannot hold leftovers. Equal
    // bytes therefore rule out a stale key in any section, not just the three looked up below.
    SaveApplyFile(path("fresh.KDX"), shorter);
    EXPECT_EQ(readBytes(path()), readBytes(path("fresh.KDX")));

    const TIniFile ini(path());
    // Numbering starts at 0, so OTHER_CHI5 is the sixth line of the first save. SAM_NAME_ENG0 must
    // vanish as well, because the shorter record has no line in that list at all.
    EXPECT_FALSE(ini.ValueExists(u("PRODUCT_DATA"), u("OTHER_CHI5")));
    EXPECT_FALSE(ini.ValueExists(u("REPORT_DATA"), u("R_NAME1")));
    EXPECT_FALSE(ini.ValueExists(u("SAMPLE_DATA"), u("SAM_NAME_ENG0")));
}

// A record whose values are already trimmed comes back unchanged.
struct RoundTripRow {
    const char *name;
    // Called inside the test body, so no record is built while the parameter table is being set
    // up.
    std::function<TApplyRecord()> make;
    // Left empty when the record must come back exactly as it was saved.
    std::function<void(TApplyRecord &)> expectedChange;   // what the file cannot keep
};

class RoundTrip : public testing::TestWithParam<RoundTripRow> {};

TEST_P(RoundTrip, SaveThenLoad)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.KDX"));
    const TApplyRecord saved = GetParam().make();
    SaveApplyFile(file, saved);
    TApplyRecord loaded;
    loaded.CNAME = u("stale");   // loading clears first
    ASSERT_EQ(LoadApplyFile(file, loaded).Outcome, loLoaded);
    TApplyRecord expected = saved;
    // Calling an empty std::function throws, so rows without a change must skip this step.
    if (GetParam().expectedChange)
        GetParam().expectedChange(expected);
    EXPECT_EQ(loaded, expected);
}

TApplyRecord answers(TYesNoAnswer sign, TYesNoAnswer refund)
{
    TApplyRecord a;
    a.SAMP_SIGN = sign;
    a.SAMP_REFUND = refund;
    return a;
}

// Builds a record filled to the limits given in the field table, to show that the reader cuts
// nothing a full form can hold.
TApplyRecord maximal()
{
    TApplyRecord a;
    for (const auto &f : ApplyFields()) {
        // The chosen character takes two bytes in Big5, and an odd limit is filled up with one
        // digit: a MaxBytes of 7 gives three characters and a 9. Fields with a limit of 0 take a
        // short number instead.
        if (QString *t = a.Text(f.Key))
            *t = f.MaxBytes ? QString(f.MaxBytes / 2, QChar(0x6E2C)) + QString(f.MaxBytes % 2, QLatin1Char('9'))
                            : QStringLiteral("123456");
        // Each line is charged its own bytes plus two for CR LF, and the loop ends when another
        // would pass the total. With LineBytes 60 and MaxBytes 200 the running total goes 62, 124,
        // 186, so three lines are added, since a fourth would need 248.
        if (QStringList *l = a.Lines(f.Key)) {
            const QString line(f.LineBytes / 2, QChar(0x8A66));
            for (int total = 0; total + f.LineBytes + 2 <= f.MaxBytes; total += f.LineBytes + 2)
                l->append(line);
        }
    }
    a.SAMP_SIGN = ynYes;
    a.SAMP_REFUND = ynNo;
    // The IDs run from A000000 to A000199 and all differ, so an item read back under the wrong
    // index breaks the comparison.
    for (int i = 0; i < 200; ++i)
        a.TestItems.append({u("A%1").arg(i, 6, 10, QLatin1Char('0')), QString(40, QChar(0x9805))});
    return a;
}

// The last argument turns the row name into the test name, so names must be unique and hold only
// letters, digits and underscores. The two mixed answer rows matter because the file uses opposite
// letters for the two questions, and a swap would show there.
INSTANTIATE_TEST_SUITE_P(
    Records, RoundTrip,
    testing::Values(
        RoundTripRow{"full", fullApplicationRead, {}},
        RoundTripRow{"cleared", [] { return TApplyRecord(); }, {}},
        RoundTripRow{"maximal", maximal, {}},
        RoundTripRow{"sign_yes_refund_no", [] { return answers(ynYes, ynNo); }, {}},
        RoundTripRow{"sign_no_refund_yes", [] { return answers(ynNo, ynYes); }, {}},
        RoundTripRow{"unanswered", [] { return answers(ynUnanswered, ynUnanswered); }, {}},
        RoundTripRow{"empty_test_kind_and_unknown_code",
                     [] {
                         TApplyRecord a;
                         // A new record starts with a test kind, so it has to be emptied here to
                         // show that an empty value is saved and does not turn back into the
                         // default.
                         a.TEST_KIND.clear();
                         // Codes travel as plain text; neither saving nor loading checks them
                         // against the code lists.
                         a.COPY_DELIVER_WAY = u("9");
                         a.MCN_TYPE = u("77");
                         return a;
                     },
                     {}},
        RoundTripRow{"backslash_second_bytes_and_quotes",
                     [] {
                         TApplyRecord a;
                         // In Big5 the second byte of each of these first three characters is
                         // 0x5C, the ASCII backslash. Handling the bytes as if they held escapes
                         // would damage them.
                         a.CNAME = u("功許蓋 \\ 'x'");
                         a.TestItems = {{u("A'"), u("\"引號\" 內")}};
                         return a;
                     },
                     {}},
        RoundTripRow{"edge_blanks_and_quotes_come_back_as_typed",
                     [] {
                         TApplyRecord a;
                         // List lines keep blanks at their edges, unlike the single values in the
                         // next row. The empty second line must also survive, or the lines after
                         // it would move up.
                         a.OTHER_CHI = {u("  縮排"), u(""), u("'引用'"), u("\"\""), u(" \"雙\" ")};
                         a.SAM_NAME_ENG = {u("trailing\t"), u("'")};
                         a.MODEL = u("\"A1\"");
                         a.APPLNAME_CHI = u("'單引號'");
                         a.TestItems = {{u("'A'"), u("\"名稱\"")}};
                         return a;
                     },
                     {}},
        RoundTripRow{"single_values_are_read_trimmed",
                     [] {
                         TApplyRecord a;
                         // A single value loses its outer blanks on reading, so only CONTACT is
                         // corrected in the expected record. In APPL_FAX the blanks lie inside the
                         // value's own quotes, which are its real edges, so nothing is trimmed.
                         a.CONTACT = u(" 王 ");
                         a.APPL_FAX = u("\" 02 \"");
                         return a;
                     },
                     [](TApplyRecord &a) { a.CONTACT = u("王"); }},
        RoundTripRow{"fullwidth_space_is_text",
                     [] {
                         TApplyRecord a;
                         // QString::trimmed() would strip U+3000 too, so trimming has to be
                         // limited to narrower blanks for this row to pass.
                         a.CNAME = u("　產品　");
                         return a;
                     },
                     {}}),
    [](const auto &r) { return std::string(r.param.name); });

// One file text with its expected result. The check function is optional and runs after the common
// assertions.
struct LoadRow {
    const char *name;
    const char *file;   // UTF-8, "\n" line ends, stored in Big5 with CR LF
    TLoadOutcome outcome;
    // Empty unless the load stopped; then it names the count key that could not be used.
    const char *stoppedKey;
    std::function<void(const TApplyRecord &)> check;
};

class Load : public testing::TestWithParam<LoadRow> {};

TEST_P(Load, Outcome)
{
    const auto &r = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.KDX"));
    writeBytes(file, kdx(r.file));
    TApplyRecord a;
    // Existing content tells the outcomes apart: a refused load must leave it alone, while a load
    // that gets past the version check clears it first.
    a.CNAME = u("before");
    a.TestItems = {{u("X"), u("Y")}};
    const TLoadResult res = LoadApplyFile(file, a);
    EXPECT_EQ(res.Outcome, r.outcome);
    EXPECT_EQ(res.StoppedKey, QString::fromUtf8(r.stoppedKey));
    // Refusal has to be decided before the clear step, otherwise a wrong file would cost the user
    // the record already held.
    if (r.outcome == loRefused) {
        EXPECT_EQ(a.CNAME, u("before"));
        EXPECT_EQ(a.TestItems.size(), 1);
    }
    if (r.check)
        r.check(a);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Load,
    testing::Values(
        LoadRow{"ver_1_00_refused", "[VERSION]\nVer=1.00\n[PRODUCT_DATA]\nCNAME=x\n", loRefused, "", {}},
        LoadRow{"ver_missing_refused", "[PRODUCT_DATA]\nCNAME=x\n", loRefused, "", {}},
        LoadRow{"ver_in_other_section_refused", "[APPLY_DATA]\nVer=1.0\n", loRefused, "", {}},
        LoadRow{"not_an_ini_refused", "\x01\x02garbage\xff", loRefused, "", {}},
        LoadRow{"ver_with_blanks_accepted", "[VERSION]\nVer=  1.0 \t\n", loLoaded, "",
                [](const TApplyRecord &a) {
                    // Missing keys read as empty, the two defaults of the clear step included.
                    TApplyRecord empty;
                    // A new record holds "2" and "1" in these two fields, so they must be emptied
                    // before it can stand for a file with nothing but a version.
                    empty.TEST_KIND.clear();
                    empty.PRO_COUNT.clear();
                    EXPECT_EQ(a, empty);
                }},
        LoadRow{"ver_quoted_accepted", "[VERSION]\nVer=\"1.0\"\n", loLoaded, "", {}},
        LoadRow{"names_ignore_case", "[version]\nVER=1.0\n[product_data]\ncname=產品\nOther_Chi_Count=1\nother_chi0=行\n",
                loLoaded, "",
                [](const TApplyRecord &a) {
                    // Case is ignored in section names, plain keys, count keys and numbered keys
                    // alike.
                    EXPECT_EQ(a.CNAME, u("產品"));
                    EXPECT_EQ(a.OTHER_CHI, QStringList{u("行")});
                }},
        LoadRow{"missing_answers_unanswered", "[VERSION]\nVer=1.0\n[SAMPLE_DATA]\nSAMP_DATE=1150101\n", loLoaded, "",
                [](const TApplyRecord &a) {
                    // An absent key gives the third state, not a no, so an unanswered question can
                    // be told from a refusal.
                    EXPECT_EQ(a.SAMP_SIGN, ynUnanswered);
                    EXPECT_EQ(a.SAMP_REFUND, ynUnanswered);
                    EXPECT_EQ(a.SAMP_DATE, u("1150101"));
                }},
        LoadRow{"sign_N_is_yes_refund_N_is_no", "[VERSION]\nVer=1.0\n[SAMPLE_DATA]\nSAMP_SIGN=N\nSAMP_REFUND=N\n",
                loLoaded, "",
                [](const TApplyRecord &a) {
                    // The two questions use the letters in opposite ways: for SAMP_SIGN an N means
                    // yes, while for SAMP_REFUND it means no. Sharing one conversion between them
                    // would invert one of the answers.
                    EXPECT_EQ(a.SAMP_SIGN, ynYes);
                    EXPECT_EQ(a.SAMP_REFUND, ynNo);
                }},
        LoadRow{"sign_Y_is_no_refund_Y_is_yes", "[VERSION]\nVer=1.0\n[SAMPLE_DATA]\nSAMP_SIGN=Y\nSAMP_REFUND=Y\n",
                loLoaded, "",
                [](const TApplyRecord &a) {
                    EXPECT_EQ(a.SAMP_SIGN, ynNo);
                    EXPECT_EQ(a.SAMP_REFUND, ynYes);
                }},
        LoadRow{"other_letters_unanswered", "[VERSION]\nVer=1.0\n[SAMPLE_DATA]\nSAMP_SIGN=y\nSAMP_REFUND=0\n", loLoaded,
                "",
                [](const TApplyRecord &a) {
                    // Key names ignore case but these values do not: a small y is no answer.
                    EXPECT_EQ(a.SAMP_SIGN, ynUnanswered);
                    EXPECT_EQ(a.SAMP_REFUND, ynUnanswered);
                }},
        LoadRow{"count_3_with_one_item", "[VERSION]\nVer=1.0\n[REPORT_DATA]\nCOUNT=3\nR_ID0= A1 \nR_NAME0=溫升\n", loLoaded,
                "",
                [](const TApplyRecord &a) {
                    // COUNT alone sets the number of items, so indexes 1 and 2 come back empty
                    // although the file has no keys for them. The rows that follow bound the
                    // count: -3 gives no items, 9999 is accepted and 10000 stops the load.
                    // 4294967297 would wrap to 1 in 32 bits, so it must be caught as out of range.
                    EXPECT_EQ(a.TestItems, (QList<TTestItem>{{u("A1"), u("溫升")}, {}, {}}));
                }},
        LoadRow{"negative_count_reads_none", "[VERSION]\nVer=1.0\n[REPORT_DATA]\nCOUNT=-3\nR_ID0=A\n", loLoaded, "",
                [](const TApplyRecord &a) { EXPECT_TRUE(a.TestItems.isEmpty()); }},
        LoadRow{"count_9999_is_usable", "[VERSION]\nVer=1.0\n[REPORT_DATA]\nCOUNT=9999\n", loLoaded, "",
                [](const TApplyRecord &a) { EXPECT_EQ(a.TestItems.size(), 9999); }},
        LoadRow{"count_above_9999_stops", "[VERSION]\nVer=1.0\n[REPORT_DATA]\nCOUNT=10000\n", loStopped, "COUNT",
                [](const TApplyRecord &a) { EXPECT_TRUE(a.TestItems.isEmpty()); }},
        LoadRow{"count_beyond_32_bits_stops", "[VERSION]\nVer=1.0\n[SAMPLE_DATA]\nSAMPLE_CHI_COUNT=4294967297\n",
                loStopped, "SAMPLE_CHI_COUNT", {}},
        LoadRow{"empty_count_stops", "[VERSION]\nVer=1.0\n[PRODUCT_DATA]\nOTHER_ENG_COUNT=\n", loStopped,
                "OTHER_ENG_COUNT", {}},
        LoadRow{"empty_test_kind_overwrites_default", "[VERSION]\nVer=1.0\n[PRODUCT_DATA]\nTEST_KIND=\n", loLoaded, "",
                [](const TApplyRecord &a) {
                    // A key that is present but empty counts as read, so it replaces the default
                    // "2" set by the clear step.
                    EXPECT_TRUE(a.TEST_KIND.isEmpty());
                    EXPECT_EQ(a.SAM_COUNT, QString());
                }},
        LoadRow{"letters_in_other_chi_count_stop_there",
                "[VERSION]\nVer=1.0\n[APPLY_DATA]\nAPPLNAME_CHI=公司\nPAY_COMPANY=付款\n"
                "[PRODUCT_DATA]\nCCC_CODE=1\nMODEL=M\nOTHER_CHI_COUNT=abc\nOTHER_CHI0=x\nOTHER_ENG_COUNT=1\n"
                "OTHER_ENG0=y\nPRO_COUNT=5\nTEST_KIND=3\n[REPORT_DATA]\nCOUNT=1\nR_NAME0=n\n"
                "[SAMPLE_DATA]\nSAMP_SIGN=N\nSAMP_ADDR=addr\n",
                loStopped, "OTHER_CHI_COUNT",
                [](const TApplyRecord &a) {
                    // Fields are read in a fixed order and the load ends at the first bad count.
                    // What comes before it in that order is kept, and what comes after stays as
                    // the clear step left it.
                    EXPECT_EQ(a.APPLNAME_CHI, u("公司"));
                    EXPECT_EQ(a.PAY_COMPANY, u("付款"));
                    EXPECT_EQ(a.CCC_CODE, u("1"));
                    EXPECT_EQ(a.MODEL, u("M"));
                    EXPECT_TRUE(a.OTHER_CHI.isEmpty());
                    EXPECT_TRUE(a.OTHER_ENG.isEmpty());
                    // The file holds 5 and 3 for these two fields, but they come after the bad
                    // count, so the cleared defaults remain.
                    EXPECT_EQ(a.PRO_COUNT, u("1"));
                    EXPECT_EQ(a.TEST_KIND, u("2"));
                    EXPECT_TRUE(a.TestItems.isEmpty());
                    EXPECT_EQ(a.SAMP_SIGN, ynUnanswered);
                    EXPECT_TRUE(a.SAMP_ADDR.isEmpty());
                }},
        LoadRow{"lf_line_ends_and_blank_lines", "[VERSION]\r\nVer=1.0\r\n\r\n  [ PRODUCT_DATA ]  \r\n  CNAME = 產品 \r\n",
                loLoaded, "", [](const TApplyRecord &a) { EXPECT_EQ(a.CNAME, u("產品")); }},
        LoadRow{"numbered_keys_only_as_the_reader_writes_them",
                "[VERSION]\nVer=1.0\n[REPORT_DATA]\nCOUNT=2\nR_ID01=x\nr_name1=乙\nR_NAME1=丙\n R_ID1 = y\nR_NAME=z\n"
                "R_ID00=w\nR_ID1x=v\n[PRODUCT_DATA]\nOTHER_CHI_COUNT=1\nOTHER_CHI00=a\nother_chi0=b\nOTHER_CHI0=c\n",
                loLoaded, "",
                [](const TApplyRecord &a) {
                    // A number must be written plainly: R_ID01, R_ID00 and R_ID1x match no index,
                    // which leaves item 0 empty. For item 1 the blanks around the key are ignored,
                    // and r_name1 wins over the later R_NAME1 because the first of two equal keys
                    // counts.
                    EXPECT_EQ(a.TestItems, (QList<TTestItem>{{}, {u("y"), u("乙")}}));
                    EXPECT_EQ(a.OTHER_CHI, QStringList{u("b")});
                }},
        LoadRow{"wide_letters_are_not_the_ascii_key", "[VERSION]\nVer=1.0\n[PRODUCT_DATA]\nＣＮＡＭＥ=寬\nCNAME=產品\n",
                loLoaded, "", [](const TApplyRecord &a) { EXPECT_EQ(a.CNAME, u("產品")); }},
        LoadRow{"first_of_duplicate_keys_wins", "[VERSION]\nVer=1.0\n[PRODUCT_DATA]\nCNAME=一\nCNAME=二\n", loLoaded, "",
                [](const TApplyRecord &a) { EXPECT_EQ(a.CNAME, u("一")); }},
        LoadRow{"unmatched_quotes_stay", "[VERSION]\nVer=1.0\n[PRODUCT_DATA]\nCNAME=\"產品'\nENAME=\"\n", loLoaded, "",
                [](const TApplyRecord &a) {
                    // Quotes are removed only as a matching pair, so two different ends stay, and
                    // so does a single quote that would have to serve as both.
                    EXPECT_EQ(a.CNAME, u("\"產品'"));
                    EXPECT_EQ(a.ENAME, u("\""));
                }}),
    [](const auto &r) { return std::string(r.param.name); });

TEST(LoadLimits, ValuesAreCutAt2047BytesWithoutSplittingACharacter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.KDX"));
    // 2046 ASCII bytes then a double-byte character: it would end at byte 2048, so it goes.
    const QString odd = QString(2046, QLatin1Char('a')) + u("測測");
    // Here the double-byte character ends exactly at byte 2047, so it stays and only xyz is cut.
    const QString even = QString(2045, QLatin1Char('b')) + u("測xyz");
    writeBytes(file, kdx("[VERSION]\nVer=1.0\n[PRODUCT_DATA]\n") + "CNAME=" + Big5::encode(odd) + "\r\nENAME=" +
                         Big5::encode(even) + "\r\n");
    TApplyRecord a;
    ASSERT_EQ(LoadApplyFile(file, a).Outcome, loLoaded);
    EXPECT_EQ(a.CNAME, QString(2046, QLatin1Char('a')));
    EXPECT_EQ(a.ENAME, QString(2045, QLatin1Char('b')) + u("測"));
    EXPECT_EQ(Big5::length(a.ENAME), 2047);
}

// Both names fail before the clear step, so the caller's record keeps its text.
TEST(LoadLimits, MissingFileAndEmptyNameAreRefusedUntouched)
{
    TApplyRecord a;
    a.CNAME = u("keep");
    EXPECT_EQ(LoadApplyFile(QStringLiteral("/nonexistent/dir/x.KDX"), a).Outcome, loRefused);
    EXPECT_EQ(LoadApplyFile(QString(), a).Outcome, loRefused);
    EXPECT_EQ(a.CNAME, u("keep"));
}

// A value the file cannot carry stops the save before anything is written, naming the field.
struct BadValueRow {
    const char *name;
    std::function<void(TApplyRecord &)> spoil;
    // The key as it would stand in the file, so an entry of a list carries its index: the second
    // English line is OTHER_ENG1.
    const char *key;
    // A part of the message, namely the field's label as the user knows it.
    const char *label;
};

class BadValue : public testing::TestWithParam<BadValueRow> {};

TEST_P(BadValue, RefusedBeforeWriting)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.KDX"));
    const QString fresh = dir.filePath(QStringLiteral("new.KDX"));
    QFile::copy(dataFile("existing.KDX"), existing);
    TApplyRecord a = fullApplication();
    GetParam().spoil(a);
    // The two targets show different damage: an existing file could lose its text, and a new one
    // could be left behind half written.
    for (const QString &file : {existing, fresh}) {
        try {
            SaveApplyFile(file, a);
            // ADD_FAILURE records the failure without leaving the loop, so the second target is
            // still tried.
            ADD_FAILURE() << "saved";
        } catch (const EApplyFieldError &e) {
            EXPECT_EQ(e.Key(), QLatin1String(GetParam().key));
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(GetParam().label))) << e.what();
        }
    }
    EXPECT_EQ(readBytes(existing), readBytes(dataFile("existing.KDX")));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // Only old.KDX may be in the folder, which also rules out a leftover temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// A line break inside a value is refused because the rest would become a line of its own; the
// address here would add a second Ver key. The sampler row shows that a lone line feed is enough.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadValue,
    testing::Values(BadValueRow{"korean_in_cname", [](TApplyRecord &a) { a.CNAME = u("한국"); }, "CNAME", "產品中文名稱"},
                    BadValueRow{"emoji_in_applicant", [](TApplyRecord &a) { a.APPLNAME_CHI += u("😀"); }, "APPLNAME_CHI",
                                "申請人中文名稱"},
                    BadValueRow{"second_memo_line", [](TApplyRecord &a) { a.OTHER_ENG.append(u("café ≠")); },
                                "OTHER_ENG1", "其他要求(英文)"},
                    BadValueRow{"test_item_name", [](TApplyRecord &a) { a.TestItems[2].R_NAME = u("試驗ǎ"); }, "R_NAME2",
                                "檢驗項目名稱"},
                    BadValueRow{"line_break_in_address", [](TApplyRecord &a) { a.ADDR_CHI = u("台北\r\nVer=2.0"); },
                                "ADDR_CHI", "申請人中文地址"},
                    BadValueRow{"line_break_in_sampler", [](TApplyRecord &a) { a.SAM_NAME_CHI = {u("甲\n乙")}; },
                                "SAM_NAME_CHI0", "取樣者中文名稱"}),
    [](const auto &r) { return std::string(r.param.name); });

// The save does not create missing folders; it reports the full name it was given.
TEST_F(ApplyFile, WriteFailureNamesTheFile)
{
    const QString file = dir.filePath(QStringLiteral("no/such/folder/A.KDX"));
    try {
        SaveApplyFile(file, fullApplication());
        ADD_FAILURE() << "saved";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + file);
    }
}

TEST_F(ApplyFile, FailedWriteLeavesTheOldFileUnchanged)
{
    // The file size limit makes the write itself fail part way, as a full diskette does.
    QFile::copy(dataFile("existing.KDX"), path());
    const QByteArray before = readBytes(path());
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns
    // an error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards without special
    // rights.
    small.rlim_cur = 300;
    setrlimit(RLIMIT_FSIZE, &small);
    // Kept for later, because the limit applies to the whole process and has to be lifted before
    // the checks run and write output of their own.
    QString message;
    try {
        SaveApplyFile(path(), fullApplication());
    } catch (const EIniFileException &e) {
        message = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, QStringLiteral("Unable to write to ") + path());
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u("TWRPT000.KDX")});   // no stray temporary
}

// A read-only file is write-protected: the save fails as on a protected diskette, and the file keeps its
// text and its protection (a replacing save would otherwise drop both).
TEST_F(ApplyFile, ReadOnlyFileIsNotReplaced)
{
    QFile::copy(dataFile("existing.KDX"), path());
    // On Linux, replacing a file by renaming needs write access to the folder, not to the file, so
    // the file's own protection would not stop such a save unless it is looked at.
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path(), readOnly));
    QString message;
    try {
        SaveApplyFile(path(), fullApplication());
    } catch (const EIniFileException &e) {
        message = e.Message();
    }
    EXPECT_EQ(message, QStringLiteral("Unable to write to ") + path());
    EXPECT_EQ(readBytes(path()), readBytes(dataFile("existing.KDX")));
    EXPECT_FALSE(QFile::permissions(path()) & QFileDevice::WriteOwner);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u("TWRPT000.KDX")});
    QFile::setPermissions(path(), readOnly | QFileDevice::WriteOwner);
}

// The save replaces the file with a new one: that one keeps the old file's permission bits, a first save
// gets the usual ones of a new file, and nothing else is left in the folder.
TEST_F(ApplyFile, ReplacedFileKeepsItsPermissions)
{
    // Returns the nine permission bits, or -1 if the file cannot be examined, so a missing file
    // can never equal an expected mode.
    const auto modeOf = [](const QString &file) {
        struct stat st{};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    QFile::copy(dataFile("existing.KDX"), path());
    // This gives 0604: read and write for the owner, nothing for the group, read for others. Such
    // an unusual mode would not come out by chance from the defaults of a new file.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    SaveApplyFile(path(), fullApplication());
    EXPECT_EQ(modeOf(path()), 0604);
    // Loading confirms that the file was really replaced; an untouched old file would have kept
    // its mode as well.
    TApplyRecord back;
    EXPECT_EQ(LoadApplyFile(path(), back).Outcome, loLoaded);
    EXPECT_EQ(back.APPLNAME_CHI, fullApplication().APPLNAME_CHI);

    const QString fresh = dir.filePath(u("NEW.KDX"));
    SaveApplyFile(fresh, fullApplication());
    // The umask can be read only by setting it, so it is changed and put straight back. With a
    // mask of 022 the expected mode is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), int(0666 & ~mask));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{u("NEW.KDX"), u("TWRPT000.KDX")}));
}

// In a folder everyone may write in, a file of another user is still theirs: the save is refused as the
// toolkit refuses it, and the file is neither replaced nor taken over. Needs a superuser to set the scene.
TEST_F(ApplyFile, AnotherUsersFileInASharedFolderIsRefusedNotTakenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as the superuser to save as another user";
    QFile::copy(dataFile("existing.KDX"), path());
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    // QTemporaryDir makes a folder only its owner may enter. Opening it lets the other user create
    // and rename files there, so the system would allow a replacement and the refusal has to come
    // from the save.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QByteArray before = readBytes(path());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports by exit code: 0 for the expected refusal, 1 for a save that went through,
    // 3 if the user could not be changed, 4 for a different message and 5 for another exception.
    // The group is changed first because that right is lost with the superuser ID. Leaving through
    // _Exit skips destructors, so the child does not delete the folder the parent still checks.
    if (child == 0) {
        // nobody, as the unprivileged user on every Debian machine
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            std::_Exit(3);
        try {
            SaveApplyFile(path(), fullApplication());
        } catch (const EIniFileException &e) {
            std::_Exit(e.Message() == QStringLiteral("Unable to write to ") + path() ? 0 : 4);
        } catch (...) {
            std::_Exit(5);
        }
        std::_Exit(1);   // saved over a file that is not ours
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Separates a child that ended by itself from one killed by a signal, whose exit code would
    // mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // A replaced file would belong to the child's user, so the owner shows a takeover even if the
    // bytes were equal.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u("TWRPT000.KDX")});
}

// Saving under an empty name is silently skipped, whereas loading from one is reported as refused.
TEST_F(ApplyFile, EmptyNameWritesNothing)
{
    EXPECT_NO_THROW(SaveApplyFile(QString(), fullApplication()));
}

// The load reads each section's keys through one reader, which needs every key it asks to differ without regard
// to case: no fixed key may equal another, nor a numbered stem followed by digits.
TEST(ApplyFileKeys, EverySectionsKeysDifferSoThatTheyCanBeReadInOrder)
{
    for (const TApplyGroup g : {agApply, agProduct, agReport, agSample}) {
        // Fixed keys are asked for by their exact name, stems with an index behind them. A list
        // field adds one of each: its count key and the stem of its lines.
        QStringList fixed, stems;
        for (const TFieldInfo &f : ApplyFields()) {
            if (f.Group != g)
                continue;
            if (f.LinesMember) {
                fixed.append(f.CountKey.toUpper());
                stems.append(f.Key.toUpper());
            } else {
                fixed.append(f.Key.toUpper());
            }
        }
        if (g == agReport) {
            // The test item fields share one count key, so it is taken from the first of them
            // only; adding it for each would look like a duplicate.
            fixed.append(TestItemFields().constFirst().CountKey.toUpper());
            for (const TFieldInfo &f : TestItemFields())
                stems.append(f.Key.toUpper());
        }
        // Without this a section with no fields would pass, since the loops below would have
        // nothing to compare.
        ASSERT_FALSE(fixed.isEmpty()) << g;
        // True when the name is the stem followed by digits only, and also when nothing follows,
        // as all_of holds for an empty range. OTHER_CHI_COUNT does not clash with the stem
        // OTHER_CHI, because the rest starts with an underscore.
        const auto numbered = [](const QString &name, const QString &stem) {
            if (!name.startsWith(stem))
                return false;
            const QStringView rest = QStringView(name).sliced(stem.size());
            return std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); });
        };
        for (qsizetype i = 0; i < fixed.size(); ++i) {
            EXPECT_EQ(fixed.count(fixed[i]), 1) << qPrintable(fixed[i]);
            for (const QString &stem : stems)
                EXPECT_FALSE(numbered(fixed[i], stem)) << qPrintable(fixed[i]) << " " << qPrintable(stem);
        }
        // Entries are told apart by address, not by text, so two equal stems in different places
        // still fail.
        for (const QString &a : stems)
            for (const QString &b : stems)
                EXPECT_TRUE(&a == &b || !numbered(a, b)) << qPrintable(a) << " " << qPrintable(b);
    }
}

} // namespace
