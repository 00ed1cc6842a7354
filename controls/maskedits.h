#pragma once
// The keyboard entry masked edit: the edit's keyboard behaviour on an edit with an optional edit mask in the
// forms' notation (editmask.h). Its Text is what the mask yields; the skip rule looks at the caret, which the
// masked edit shows as a one-character selection.

#include "edits.h"
#include "editmask.h"

#include <frame/exceptions.h>

// The masked edit's refusal of a field whose required positions are not all typed.
KDX_DECLARE_EXCEPTION(EDBEditError, Exception);

class THCustomMaskEdit : public THCustomEdit
{
    Q_OBJECT
public:
    explicit THCustomMaskEdit(QWidget *parent = nullptr);
    ~THCustomMaskEdit() override;

    const QString &EditMask() const { return FMask.Mask(); }
    // Keeps the text, shown again through the new mask.
    void SetEditMask(const QString &v);
    bool IsMasked() const { return FMask.IsMasked(); }
    const TEditMask &Mask() const { return FMask; }
    // What the field shows, literals and blank characters included.
    QString EditText() const { return displayText(); }

    // With a mask: the typed positions (without the literals unless the mask keeps them), unfilled ones as
    // blanks. Without one: the plain text.
    QString Text() const override;
    void SetText(const QString &v) override;
    // With a mask: the shown text's length in Big5 bytes.
    int MaxLength() const override;
    // With a mask and nothing selected, the position after the caret counts as selected.
    void GetSelection(int &Start, int &End) const override;

protected:
    bool SkipArmed() const override;
    void PlatformChar(QKeyEvent *e, QChar original, QChar key) override;
    QString Admitted(const QString &typed) const override;
    // With a mask the typed characters are filled on the left within the mask's positions: the reported
    // text carries blanks and literals, so padding it as a plain text would shift the typed characters out.
    void FillOnExit() override;
    bool PlatformExit() override;
    void AfterRefusal() override;
    void DoEnter() override;
    // A click beyond the typed text puts the caret where typing goes on (in an empty field, its first position).
    void mousePressEvent(QMouseEvent *e) override;
    // A focus the program moves into an empty field puts the caret on its first position, as Tab does.
    void focusInEvent(QFocusEvent *e) override;

private:
    TEditMask FMask;
    QString FEnterDisplay;    // what the field showed when the focus came in; Escape goes back to it
    int FMissing = -1;        // the required position found empty on leaving
};

class THCoreMaskEdit : public THCustomMaskEdit, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
public:
    explicit THCoreMaskEdit(QWidget *parent = nullptr) : THCustomMaskEdit(parent), TStyleLinkOwner(this) {}
};

class THMaskEdit : public THCoreMaskEdit
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE SetAutoSkip)
    Q_PROPERTY(char AddChar READ AddChar WRITE SetAddChar)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE SetTabOnEnter)
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE SetUseDefaultIME)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TImeMode ImeMode READ ImeMode WRITE SetImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
public:
    explicit THMaskEdit(QWidget *parent = nullptr) : THCoreMaskEdit(parent) {}
};
