#pragma once
// A small shown and active window for driving entry controls with real key and mouse events.

#include <common/typing.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

#include <memory>

class TEntryForm
{
public:
    TEntryForm() : FWindow(std::make_unique<QWidget>())
    {
        FWindow->resize(420, 360);
    }

    QWidget *Window() const { return FWindow.get(); }

    // Places a widget below the previous one; widgets join the tab order in the order they are added.
    template <class T>
    T *Add(int width = 160, int height = 0)
    {
        auto *w = new T(FWindow.get());
        w->move(8, FNextTop);
        w->resize(width, height ? height : w->sizeHint().height());
        FNextTop += w->height() + 6;
        return w;
    }

    // Shows and activates the window so that focus changes happen as they do for a user.
    void Show()
    {
        FWindow->show();
        QApplication::setActiveWindow(FWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    }

    static QWidget *Focus() { return QApplication::focusWidget(); }

    // Delivers text as an input method commits it (QTest::keyClicks cannot type Chinese).
    static void Commit(QWidget *w, const QString &text) { CommitText(w, text); }

private:
    std::unique_ptr<QWidget> FWindow;
    int FNextTop = 8;
};
