#pragma once
// The date edit: a data-bound edit for dates in the Republic-of-China reckoning (a three-digit year counted
// from 1912, then month and day), with six edit masks, partial dates completed before the check, and a date
// that does not exist refused (or warned about) when the focus leaves.

#include "dbedits.h"

#include <QString>

enum TDateMaskMode : quint8 { dmmYMD, dmmYM, dmmMD, dmmChineYMD, dmmChineYM, dmmChineMD };

// The edit mask each mode gives.
QString DateEditMask(TDateMaskMode mode);
// Whether the date text (digits without separators, as the masked edit reports them) names a day that exists,
// completed for the mode first: "01" appended for the year-month modes, the current ROC year (at least three
// digits) put in front for the month-day modes. An empty text is valid. Never raises.
bool IsValidDateText(const QString &text, TDateMaskMode mode, int currentRocYear);

class THDBDateEdit : public THDBCustomEdit
{
    Q_OBJECT
    Q_PROPERTY(TDateMaskMode MaskMode READ MaskMode WRITE SetMaskMode)
    Q_PROPERTY(bool DateCheck READ DateCheck WRITE SetDateCheck)
    Q_PROPERTY(bool ErrorSkip READ ErrorSkip WRITE SetErrorSkip)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE SetAutoSkip)
public:
    explicit THDBDateEdit(QWidget *parent = nullptr);

    // Load completion: the field shown gets the edit's mask.
    void Loaded() override;

    bool DateCheck() const { return FDateCheck; }
    void SetDateCheck(bool v) { FDateCheck = v; }
    bool ErrorSkip() const { return FErrorSkip; }
    void SetErrorSkip(bool v) { FErrorSkip = v; }
    TDateMaskMode MaskMode() const { return FMaskMode; }
    void SetMaskMode(TDateMaskMode v);
    // Always the mask of the current MaskMode: assigning another text derives it again.
    const QString &EditMask() const { return FEditMask; }
    void SetEditMask(const QString &v);

    // The check of a date text as typed, against today's year.
    bool IsValidDate(const QString &text) const;
    bool DoValid() override;

protected:
    // Up and Down do nothing at all in the date edit.
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;

private:
    void MaskToField();

    bool FDateCheck = true;
    bool FErrorSkip = false;
    TDateMaskMode FMaskMode = dmmYMD;
    QString FEditMask;
};

// The date edit bound to a data core, as THCoreDBEdit is; painted for query entry whatever its field.
class THCoreDBDateEdit : public THDBDateEdit, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleIO *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(TSQLScript *SQLScript READ SQLScriptPtr)
    Q_PROPERTY(THCustomCore *Core READ Core WRITE SetCore)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(TImeMode ImeMode READ ImeMode WRITE SetImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
public:
    explicit THCoreDBDateEdit(QWidget *parent = nullptr);
    ~THCoreDBDateEdit() override;

    TStyleIO *StyleLink() const { return static_cast<TStyleIO *>(TStyleLinkOwner::StyleLink()); }
    void SetStyleLink(const TStyleLink *v) { TStyleLinkOwner::SetStyleLink(v); }
    TSQLScript &SQLScript() { return FBinding.Script; }
    void SetSQLScript(const TSQLScript &v) { FBinding.Script.Assign(v); }
    THCustomCore *Core() const { return FBinding.Core(); }
    void SetCore(THCustomCore *core) { FBinding.SetCore(core); }

private:
    TSQLScript *SQLScriptPtr() { return &FBinding.Script; }
    TDBEditCoreBinding FBinding;
};
