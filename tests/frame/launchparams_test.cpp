// The launch parameters and the rules read from them, one row per rule and edge.
#include <common/printers.h>
#include <frame/launchparams.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// One launch and the five answers expected for it, in the order the test reads them. The name also
// becomes the suffix of the generated test, so it must be unique and use only letters, digits and
// underscores.
struct TParamsRow {
    const char *name;
    QStringList args;
    bool fromLauncher, testMode, testSection, readOnly, rearms;
};

class LaunchParamRules : public testing::TestWithParam<TParamsRow>
{
};

// All five answers are compared on each row, so a rule that also fires where it should not shows
// up as well as one that fails to fire.
TEST_P(LaunchParamRules, Hold)
{
    const TParamsRow &r = GetParam();
    const TLaunchParams p(r.args);
    EXPECT_EQ(p.FromLauncher(), r.fromLauncher);
    EXPECT_EQ(p.TestMode(), r.testMode);
    EXPECT_EQ(p.TestSection(), r.testSection);
    EXPECT_EQ(p.ReadOnly(), r.readOnly);
    EXPECT_EQ(p.RearmsIdleTimer(), r.rearms);
}

const QStringList kPlain = {"RUN", "pw", "王小明", "4", "5", "KDX5172", "委託試驗申請書", "W"};

// Replaces one parameter of the plain eight and leaves the rest as they are. Counting starts at 1,
// as in Param(), so with(7, x) writes index 6; n must lie between 1 and 8.
QStringList with(int n, const QString &value)
{
    QStringList a = kPlain;
    a[n - 1] = value;
    return a;
}

// The "five" and "six" rows pin the launcher threshold at six parameters. The others change one
// parameter each to show where a rule looks: a star counts only at the start of the seventh, an R
// only at the end of the eighth.
INSTANTIATE_TEST_SUITE_P(Rows, LaunchParamRules, testing::Values(
    TParamsRow{"none", {}, false, false, false, false, false},
    TParamsRow{"five", kPlain.mid(0, 5), false, false, false, false, false},
    TParamsRow{"six", kPlain.mid(0, 6), true, false, false, false, false},
    TParamsRow{"plainEight", kPlain, true, false, false, false, false},
    TParamsRow{"testInsideAWord", with(1, "XTESTY"), true, true, false, false, false},
    TParamsRow{"lowerTestIsNoTest", with(1, "test"), true, false, false, false, false},
    TParamsRow{"testerOperator", with(3, "測試員"), true, true, false, false, false},
    TParamsRow{"starTitle", with(7, "*申請書"), true, false, true, false, false},
    TParamsRow{"starFurtherOn", with(7, "申請書*"), true, false, false, false, false},
    TParamsRow{"lastCharR", with(8, "WR"), true, false, false, true, false},
    TParamsRow{"rFurtherForward", with(8, "RW"), true, false, false, false, false},
    TParamsRow{"reportProgram", with(6, "KDXRP01"), true, false, false, false, true},
    TParamsRow{"mcProgram", with(6, "MC5172"), true, false, false, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LaunchParams, MissingParametersReadEmptyAndExtraOnesAreKept)
{
    // Param() counts from 1, so 0 gives an empty string just like a number past the end, not the
    // program path.
    const TLaunchParams p({"a", "b", "c"});
    EXPECT_EQ(p.Param(3), "c");
    EXPECT_EQ(p.Param(4), QString());
    EXPECT_EQ(p.Param(0), QString());
    EXPECT_EQ(p.ProgramID(), QString());
    // The copy is needed because << appends in place and kPlain is const.
    const TLaunchParams nine(QStringList(kPlain) << "nine");
    EXPECT_EQ(nine.Count(), 9);
    EXPECT_EQ(nine.Arguments().constLast(), "nine");
    EXPECT_EQ(nine.Operator(), "王小明");
    EXPECT_EQ(nine.Title(), "委託試驗申請書");
}

TEST(LaunchParams, TheCommandLineOrWhatATestPutInItsPlace)
{
    SetLaunchArguments(QStringList{"x", "y"});
    EXPECT_EQ(TLaunchParams::FromCommandLine().Arguments(), QStringList({"x", "y"}));
    // Taking the replacement away brings back the real command line, without the program path in
    // front. Leaving it set would leak into later tests of the same process.
    SetLaunchArguments(std::nullopt);
    EXPECT_EQ(TLaunchParams::FromCommandLine().Arguments(), QCoreApplication::arguments().mid(1));
}

} // namespace
