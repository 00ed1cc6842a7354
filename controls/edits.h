#pragma once
// The keyboard entry edit: Enter and the arrows move between fields, a full field can skip on by itself, a code
// can be filled on the left when the field is left, and the window can refuse to let the focus go.
//
// THCustomEdit adds the keyboard behaviour (with what the entry controls share, entrycontrol.h), THCoreEdit the
// style link, THEdit publishes the properties.
// Every length, position and MaxLength counts Big5 bytes.

#include "entrycontrol.h"
#include "events.h"

#include <controls/styles.h>
#include <gui/helpers.h>

#include <QLineEdit>
#include <QPointer>

enum TEditCharCase : quint8 { ecNormal, ecUpperCase, ecLowerCase };

class THCustomEdit : public THTextEntryControl<QLineEdit>
{
    Q_OBJECT
public:
    explicit THCustomEdit(QWidget *parent = nullptr);
    ~THCustomEdit() override;

    // ---- the keyboard behaviour (TabOnEnter, OnValid, the input method, Color and TabStop: THTextEntryControl)
    bool AutoSkip() const { return FAutoSkip; }
    void SetAutoSkip(bool v) { FAutoSkip = v; }
    // One byte (Latin-1); the null character means no filling.
    char AddChar() const { return FAddChar; }
    void SetAddChar(char v) { FAddChar = v; }

    // ---- the platform edit's properties
    // The text as the program reads and writes it; writing never checks MaxLength.
    virtual QString Text() const { return text(); }
    virtual void SetText(const QString &v);
    // In Big5 bytes; 0 is no limit. Typing, input-method commits and pasting never go past it.
    virtual int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v) { FMaxLength = qMax(0, v); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v) { setReadOnly(v); }
    bool Modified() const { return isModified(); }
    void SetModified(bool v) { setModified(v); }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v);

    // Selection start and end in Big5 bytes, as the skip rules read them.
    virtual void GetSelection(int &Start, int &End) const;

    // Pastes the clipboard within MaxLength (the context menu, Ctrl+V and Shift+Insert all come here).
    void PasteLimited();

    // The platform's events beyond the shared ones.
    TNotifyEvent OnChange;
    TKeyEvent OnKeyUp;

protected:
    // Auto-skip: whether the state before the character arms the skip.
    virtual bool SkipArmed() const;
    // The platform's handling of a character the control let through.
    virtual void PlatformChar(QKeyEvent *e, QChar original, QChar key);
    // Ctrl+V pastes within MaxLength, other control characters go to the platform as typed; false for a
    // printable character, which is left to the caller.
    bool ControlChar(QKeyEvent *e, QChar original, QChar key);
    // Leaving: filling, then the check; false keeps the focus.
    virtual bool CanExit();
    // The platform's part of leaving, after the check let the focus go; false keeps the focus.
    virtual bool PlatformExit() { return true; }
    virtual void FillOnExit();
    // What of typed, committed or pasted text may go in: code page 950 only, in the edit's letter case, within
    // MaxLength.
    virtual QString Admitted(const QString &typed) const;
    void InsertTyped(const QString &typed);
    // The focus entered the control from another control of the window: fires OnEnter.
    virtual void DoEnter();
    // Runs after a refused leaving has taken the focus back.
    virtual void AfterRefusal() {}

    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

    bool Destroying() const { return FDestroying; }
    QString CaseConverted(const QString &text) const;
    // Room left for typed text in Big5 bytes (the selection is replaced); -1 without a limit.
    int Room() const;

private:
    void CharMessage(QKeyEvent *e, QChar key);
    // The look after a character: a caret standing at MaxLength moves the focus on.
    void SkipIfFull();

    bool FAutoSkip = false;
    char FAddChar = 0;
    int FMaxLength = 0;
    TEditCharCase FCharCase = ecNormal;
    TEntryFocus FFocus;
    bool FDestroying = false;
};

// Adds the style link: the control's own, painted through "Color" and "Font".
class THCoreEdit : public THCustomEdit, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
public:
    explicit THCoreEdit(QWidget *parent = nullptr) : THCustomEdit(parent), TStyleLinkOwner(this) {}
};

// The edit placed on forms.
class THEdit : public THCoreEdit
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE SetAutoSkip)
    Q_PROPERTY(char AddChar READ AddChar WRITE SetAddChar)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE SetTabOnEnter)
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE SetUseDefaultIME)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TEditCharCase CharCase READ CharCase WRITE SetCharCase)
    Q_PROPERTY(TImeMode ImeMode READ ImeMode WRITE SetImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
public:
    explicit THEdit(QWidget *parent = nullptr) : THCoreEdit(parent) {}
};
