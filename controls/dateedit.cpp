/*
 * Turns a mask mode into an input mask and decides whether typed digits name a real day, counting
 * years from 1911. The mask is handed to the field, not straight to the edit: a mode change or the
 * end of loading runs MaskToField, which sets it there and redraws. DoValid applies the date check
 * before the base class's own and, depending on FErrorSkip, either throws or just warns.
 */
#include "dateedit.h"

#include <frame/exceptions.h>
#include <gui/dialogs.h>

#include <QApplication>
#include <QDate>

namespace {
const QString kDateError = QStringLiteral("日期輸入錯誤！");

// A decimal number with blanks allowed in front only; false for a missing part or anything else.
bool ReadNumber(const QString &part, int &value)
{
    qsizetype i = 0;
    while (i < part.size() && part.at(i) == u' ')
        ++i;
    const QString digits = part.mid(i);
    if (digits.isEmpty())
        return false;
    bool ok = false;
    value = digits.toInt(&ok);
    // toInt itself ignores trailing blanks, so "5 " would pass without the look at the last
    // character.
    return ok && digits.at(digits.size() - 1).isDigit();
}
} // namespace

QString DateEditMask(TDateMaskMode mode)
{
    switch (mode) {
    case dmmYMD: return QStringLiteral("!999/99/99;0;_");
    case dmmYM: return QStringLiteral("!999/99;0;_");
    case dmmMD: return QStringLiteral("!99/99;0;_");
    case dmmChineYMD: return QStringLiteral("!999年99月99日;0;_");
    case dmmChineYM: return QStringLiteral("!999年99月;0;_");
    case dmmChineMD: return QStringLiteral("99月99日;0;_");
    }
    return QStringLiteral("!999/99/99;0;_");
}

bool IsValidDateText(const QString &text, TDateMaskMode mode, int currentRocYear)
{
    if (text.isEmpty())
        return true;
    QString s = text;
    switch (mode) {
    case dmmYM:
    case dmmChineYM:
        s += QStringLiteral("01");
        break;
    case dmmMD:
    case dmmChineMD:
        s = QString::asprintf("%.03d", currentRocYear) + s;
        break;
    default:
        break;
    }
    int year = 0, month = 0, day = 0;
    // Fixed places: three digits of year, two of month, two of day. In a month-day mode with year
    // 113, "0229" has become "1130229", which is 29 February 2024 and valid; with year 112 it
    // falls in 2023 and is refused.
    if (!ReadNumber(s.mid(5, 2), day) || !ReadNumber(s.mid(3, 2), month) || !ReadNumber(s.mid(0, 3), year))
        return false;
    year += 1911;
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return false;
    return day >= 1 && day <= QDate(year, month, 1).daysInMonth();
}

// ---- THDBDateEdit

THDBDateEdit::THDBDateEdit(QWidget *parent) : THDBCustomEdit(parent), FEditMask(DateEditMask(dmmYMD)) {}

void THDBDateEdit::Loaded()
{
    THDBCustomEdit::Loaded();
    if (!Destroying())
        MaskToField();
}

void THDBDateEdit::MaskToField()
{
    // The data-bound edit takes its mask from its field.
    if (TField *field = Field(); field && field->EditMask() != FEditMask) {
        // Reached only when the masks differ, so an unchanged mask does not redraw the edit over
        // text still being typed.
        field->SetEditMask(FEditMask);
        DataChange();
    }
}

void THDBDateEdit::SetMaskMode(TDateMaskMode v)
{
    if (v == FMaskMode)
        return;
    FMaskMode = v;
    FEditMask = DateEditMask(v);
    MaskToField();
}

void THDBDateEdit::SetEditMask(const QString &v)
{
    if (v == FEditMask)
        return;
    FEditMask = DateEditMask(FMaskMode);
    MaskToField();
}

bool THDBDateEdit::IsValidDate(const QString &text) const
{
    return IsValidDateText(text, FMaskMode, QDate::currentDate().year() - 1911);
}

bool THDBDateEdit::DoValid()
{
    if (FDateCheck) {
        QString text = Text();
        while (text.startsWith(u' '))
            text.remove(0, 1);
        if (!IsValidDate(text)) {
            if (!FErrorSkip)
                throw Exception(kDateError);   // the focus stays; the error display shows it
            // The lenient way: the user is warned, and the base check below still runs and
            // decides.
            QApplication::beep();
            Dialogs().Message(this, TMsgDlgType::mtError, kDateError, mbOK);
        }
    }
    return THDBCustomEdit::DoValid();
}

void THDBDateEdit::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_Up || Key == Qt::Key_Down) {
        Key = 0;
        return;
    }
    THDBCustomEdit::KeyDown(Key, Shift);
}

// ---- THCoreDBDateEdit

THCoreDBDateEdit::THCoreDBDateEdit(QWidget *parent)
    : THDBDateEdit(parent), TStyleLinkOwner(new TStyleIO(this)), FBinding(this, StyleLink(), true)
{
}

THCoreDBDateEdit::~THCoreDBDateEdit() = default;
