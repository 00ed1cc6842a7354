// The enabling rules of the bar over (E, A, Ed, BOF, EOF, CanModify, H), with and without a core.
#include <navigator/navrules.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct RuleRow {
    const char *Name;
    bool E, A, Ed, Bof, Eof, CanModify, H, HasCore;
    // The enabled buttons, one letter each in TButtonID order from Add to Close:
    // a Add, m Modify, d Delete, c CopyRecord, o OK, q EnterQuery, x ExecQuery, p Prior, n Next, f First,
    // l Last, k Cancel, z Close.
    const char *Enabled;
};

std::string EnabledLetters(const TNavState &s)
{
    static const std::pair<TButtonID, char> letters[] = {
        {tbbAdd, 'a'},   {tbbModify, 'm'}, {tbbDelete, 'd'}, {tbbCopyRecord, 'c'}, {tbbOK, 'o'},
        {tbbEnterQuery, 'q'}, {tbbExecQuery, 'x'}, {tbbPrior, 'p'}, {tbbNext, 'n'}, {tbbFirst, 'f'},
        {tbbLast, 'l'},  {tbbCancel, 'k'}, {tbbClose, 'z'}};
    const TVisibleButtons nav = NavigationEnabled(s), edit = EditingEnabled(s);
    std::string out;
    for (const auto &[id, letter] : letters) {
        // Each rule sets only its own buttons.
        EXPECT_FALSE(nav.Contains(id) && !NavigationButtons.Contains(id)) << letter;
        EXPECT_FALSE(edit.Contains(id) && !EditingButtons.Contains(id)) << letter;
        if (nav.Contains(id) || edit.Contains(id))
            out += letter;
    }
    return out;
}

class EnablingRules : public testing::TestWithParam<RuleRow>
{
};

TEST_P(EnablingRules, EnableExactlyTheseButtons)
{
    const RuleRow &r = GetParam();
    TNavState s;
    s.Enabled = r.E;
    s.Active = r.A;
    s.Editing = r.Ed;
    s.Bof = r.Bof;
    s.Eof = r.Eof;
    s.CanModify = r.CanModify;
    s.HasChanges = r.H;
    s.HasCore = r.HasCore;
    EXPECT_EQ(EnabledLetters(s), r.Enabled);
    EXPECT_FALSE(NavigationButtons.Contains(tbbHelp) || EditingButtons.Contains(tbbHelp));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnablingRules,
    testing::Values(
        //       name                 E  A  Ed Bof Eof CM H  Core  enabled
        // a disabled bar enables nothing, not even Close
        RuleRow{"DisabledBar",        0, 1, 0, 0, 0, 1, 0, 1, ""},
        // no open dataset: only Close
        RuleRow{"Inactive",           1, 0, 0, 1, 1, 0, 0, 1, "z"},
        // browsing in the middle: everything but OK, Cancel and ExecQuery
        RuleRow{"Middle",             1, 1, 0, 0, 0, 1, 0, 1, "amdcqpnflz"},
        RuleRow{"AtFirst",            1, 1, 0, 1, 0, 1, 0, 1, "amdcqnlz"},
        RuleRow{"AtLast",             1, 1, 0, 0, 1, 1, 0, 1, "amdcqpfz"},
        // an empty dataset: nothing to modify, copy or delete, but Add
        RuleRow{"Empty",              1, 1, 0, 1, 1, 1, 0, 1, "aqz"},
        // editing: no moves, no Close, OK and Cancel open; EnterQuery stays while nothing is unsaved
        RuleRow{"Editing",            1, 1, 1, 0, 0, 1, 0, 1, "oqk"},
        RuleRow{"EditingWithChanges", 1, 1, 1, 0, 0, 1, 1, 1, "ok"},
        // posted but unsent changes keep OK and Cancel open on a core
        RuleRow{"PostedChanges",      1, 1, 0, 0, 0, 1, 1, 1, "amdcoqpnflkz"},
        // a read-only dataset: moves and Close alone
        RuleRow{"ReadOnly",           1, 1, 0, 0, 0, 0, 0, 1, "pnflz"},
        RuleRow{"ReadOnlyEditing",    1, 1, 1, 0, 0, 0, 1, 1, ""},
        // without a core H counts for nothing and editing closes EnterQuery
        RuleRow{"NoCorePosted",       1, 1, 0, 0, 0, 1, 1, 0, "amdcqpnflz"},
        RuleRow{"NoCoreEditing",      1, 1, 1, 0, 0, 1, 0, 0, "ok"},
        RuleRow{"NoCoreInactive",     1, 0, 0, 1, 1, 0, 0, 0, "z"}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
