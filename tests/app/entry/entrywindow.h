#pragma once
// The entry window as a user meets it: created, shown and active, with the test dialog service installed.

#include <app/entry/fmbase1.h>
#include <frame/launchparams.h>

#include <common/testdialogs.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

// A shown, active entry window started with Arguments as its launch parameters (none by default).
inline std::unique_ptr<TfmBase1> OpenEntryWindow(const QStringList &Arguments = {})
{
    SetLaunchArguments(Arguments);
    std::unique_ptr<TfmBase1> w(TfmBase::CreateForm<TfmBase1>());
    SetLaunchArguments(std::nullopt);
    w->show();
    QApplication::setActiveWindow(w.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // The pages after the first are built once the first paint is through, as a user finds them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->PagesBuilt(); }));
    return w;
}

class EntryWindowTest : public testing::Test
{
protected:
    // Windows started otherwise open their own in SetUp.
    void SetUp() override { Open(); }
    void TearDown() override { w.reset(); }
    void Open(const QStringList &Arguments = {})
    {
        w = OpenEntryWindow(Arguments);
        ASSERT_TRUE(QApplication::activeWindow() == w.get());
    }

    TTestDialogs dialogs;          // outlives the window, which may still ask on its way out
    std::unique_ptr<TfmBase1> w;
};
