#pragma once
// The behaviour the keyboard entry controls share, whichever platform control each stands on. Each layer is a
// base over the platform control it is given:
//
//     THColorControl<W>      the background colour as the forms store it (under the label)
//     THEntryControl<W>      + Enter and the arrows leave the field, the leaving check, the key and focus
//                            events (under the radio group)
//     THTextEntryControl<W>  + the input method and the tab stop (under the edit and the combo box)

#include "events.h"

#include <controls/styles.h>
#include <gui/helpers.h>

#include <QChar>
#include <QString>
#include <QWidget>

#include <functional>

// Whether the focus is in an entry control as a whole, which its OnEnter and OnExit tell.
class TEntryFocus
{
public:
    // The focus came into 'control': true for an entering, which marks the control entered; false when it was
    // in already, is being taken back after a refusal, or came while another control's leaving runs.
    bool Enter(const QWidget *control);
    // Entered and not yet left.
    bool Entered() const { return FEntered; }
    // A refused leaving: the focus goes back to 'target' (the control or one of its parts) and the control
    // stays entered.
    void TakeBack(QWidget *target);

    // The steps of a control's focus-out that the leaving runs.
    struct TLeaveSteps {
        std::function<bool()> Check;     // the filling and the leaving check: true lets the focus go
        std::function<void()> PassOn;    // the platform control's own focus-out; empty when it gets it anyway
        std::function<void()> Refused;   // after a refusal took the focus back; may be empty
        std::function<void()> Exit;      // OnExit, after a leaving that was let go; may be empty
    };
    // The leaving of every entry control, run on a focus-out of 'control'. Not entered: nothing happens. To
    // another window, a popup or nothing: no leaving, the platform's focus-out only; the control stays entered
    // but away, and the next focus-in of another widget of its window (a focus move made behind a message box)
    // is its leaving, run as a focus-out of 'target' before that widget hears of its focus. Otherwise the
    // control is left and Check runs while the leaving scope lasts; a refusal takes the focus back to 'target',
    // a pass hands on the focus-out and then runs Exit. A Check that throws still hands on the focus-out, then
    // the error goes on. Returns true when the focus-out must not reach the platform control (refused, or the
    // control went away meanwhile).
    bool Leaving(QWidget *control, QWidget *target, const TLeaveSteps &steps);

private:
    bool FEntered = false;
    bool FRefocusing = false;   // taking the focus back after a refusal
};

template <class TWidget>
class THColorControl : public TWidget
{
public:
    TColor Color() const { return FColor; }
    // Stores the colour and paints the control with it.
    void SetColor(TColor v)
    {
        FColor = v;
        SetControlColor(this, v);
    }

protected:
    // The stored colour starts as 'color'; the palette is left as it is until SetColor.
    THColorControl(QWidget *parent, TColor color) : TWidget(parent), FColor(color) {}

private:
    TColor FColor;
};

template <class TWidget>
class THEntryControl : public THColorControl<TWidget>
{
public:
    bool TabOnEnter() const { return FTabOnEnter; }
    void SetTabOnEnter(bool v) { FTabOnEnter = v; }
    TValidEvent OnValid;

    // Sets CanLeave true, asks OnValid and returns its answer.
    virtual bool DoValid()
    {
        bool canLeave = true;
        if (OnValid)
            OnValid(this, canLeave);
        return canLeave;
    }

    // The focus came into the control from another control of the window, or left it for one.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;

protected:
    THEntryControl(QWidget *parent, TColor color) : THColorControl<TWidget>(parent, color) {}

    // Key down: an arrow that leaves the field moves the focus (consumed); other keys go to OnKeyDown.
    virtual void KeyDown(int &Key, Qt::KeyboardModifiers Shift)
    {
        if (ArrowMoves(Key, Shift)) {
            MoveFocus(FocusOrigin(), Key == Qt::Key_Up);
            Key = 0;
            return;
        }
        if (OnKeyDown)
            OnKeyDown(this, Key, Shift);
    }
    // Character: Enter moves the focus (consumed); other characters go to OnKeyPress.
    virtual void KeyPress(QChar &Key)
    {
        if (FTabOnEnter && Key == QChar(13)) {
            MoveFocus(FocusOrigin(), false);
            Key = QChar();
            return;
        }
        if (OnKeyPress)
            OnKeyPress(this, Key);
    }
    // Whether the key leaves the field: here Up and Down, whatever the modifiers, while TabOnEnter is set.
    virtual bool ArrowMoves(int key, Qt::KeyboardModifiers shift) const
    {
        Q_UNUSED(shift);
        return FTabOnEnter && (key == Qt::Key_Up || key == Qt::Key_Down);
    }
    // The widget the focus moves on from.
    virtual QWidget *FocusOrigin() { return this; }
    // A control that is going away or can no longer hold the focus is not asked whether it may be left.
    bool LeavesUnasked(bool destroying) const { return destroying || !this->isVisible() || !this->isEnabled(); }

private:
    bool FTabOnEnter = true;
};

template <class TWidget>
class THTextEntryControl : public THEntryControl<TWidget>
{
public:
    // Load completion: forms call it once after building the control, as a form file would. With UseDefaultIME
    // the control takes the program's input method.
    virtual void Loaded()
    {
        if (FUseDefaultIME) {
            SetImeMode(DefaultImeMode);
            FImeName = DefaultImeName;
        }
    }

    bool UseDefaultIME() const { return FUseDefaultIME; }
    void SetUseDefaultIME(bool v) { FUseDefaultIME = v; }
    TImeMode ImeMode() const { return FImeMode; }
    // imDisable and imClose turn the input method off for the control.
    void SetImeMode(TImeMode v)
    {
        FImeMode = v;
        this->setAttribute(Qt::WA_InputMethodEnabled, v != imDisable && v != imClose);
    }
    const QString &ImeName() const { return FImeName; }
    void SetImeName(const QString &v) { FImeName = v; }
    bool TabStop() const { return this->focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool v) { this->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus); }

protected:
    explicit THTextEntryControl(QWidget *parent) : THEntryControl<TWidget>(parent, clWindow) {}

private:
    bool FUseDefaultIME = false;
    TImeMode FImeMode = imDontCare;
    QString FImeName;
};
