#pragma once
// Typing as a user does: Chinese arrives as an input method's commit string (QTest::keyClicks cannot send it),
// after the focus went into the field and its text was selected.

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

inline void CommitText(QWidget *w, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// Replaces what the edit shows by text, typed through the input method.
inline void TypeOver(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    CommitText(edit, text);
}

// Replaces what the edit shows by digits typed key by key.
inline void DigitsOver(QLineEdit *edit, const char *digits)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, digits);
}
