#pragma once
// The navigator bar's value types: button identities, the shown-button set, hot keys and data modes.

#include <QObject>
#include <QString>
#include <Qt>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

// One per button; the order indexes every per-button table and numbers the bits of TVisibleButtons.
enum TButtonID : std::uint8_t {
    tbbHelp,
    tbbAdd,
    tbbModify,
    tbbDelete,
    tbbCopyRecord,
    tbbOK,
    tbbEnterQuery,
    tbbExecQuery,
    tbbPrior,
    tbbNext,
    tbbFirst,
    tbbLast,
    tbbCancel,
    tbbClose,
};
constexpr int NavButtonCount = 14;

// A set of buttons stored as a 16-bit mask, bit n for button n; bits 14 and 15 never set.
class TVisibleButtons
{
public:
    constexpr TVisibleButtons() = default;
    constexpr explicit TVisibleButtons(std::uint16_t mask) : FMask(mask & 0x3FFF) {}
    constexpr TVisibleButtons(std::initializer_list<TButtonID> ids)
    {
        for (TButtonID id : ids)
            FMask |= Bit(id);
    }

    constexpr std::uint16_t Mask() const { return FMask; }
    constexpr bool Contains(TButtonID id) const { return FMask & Bit(id); }
    constexpr TVisibleButtons &Include(TButtonID id) { FMask |= Bit(id); return *this; }
    constexpr TVisibleButtons &Exclude(TButtonID id) { FMask &= std::uint16_t(~Bit(id)); return *this; }
    constexpr bool operator==(const TVisibleButtons &) const = default;

private:
    static constexpr std::uint16_t Bit(TButtonID id) { return std::uint16_t(1u << unsigned(id)); }
    std::uint16_t FMask = 0;
};

// What a new bar shows: Add, Modify, Delete, OK, Prior, Next, First, Last, Cancel, Close.
constexpr TVisibleButtons DefaultVisibleButtons{std::uint16_t(16174)};

// A hot key: a virtual-key code in the low byte, plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr int vkF1 = 112;   // F1 .. F12 are 112 .. 123

// The hot key of a virtual-key code pressed with the given modifiers.
TShortCut ShortCut(int virtualKey, Qt::KeyboardModifiers shift);
// "Shift+", "Ctrl+", "Alt+" in that order, then the key name ("F7"); 0 gives the empty text.
QString ShortCutToText(TShortCut shortCut);
// The virtual-key code of a Qt key (0 when the key has none), so Qt key events can be dispatched.
int VirtualKeyFromQt(int qtKey);

// The bar's data mode.
enum TDBMode : std::uint8_t { dbmBrowse, dbmAdd, dbmModify, dbmDelete, dbmQuery };

// Events of the bar; the sender is always the bar.
using TNavNotifyEvent = std::function<void(QObject *Sender)>;
using TBeforeClick = std::function<void(QObject *Sender, TButtonID ButtonID, bool &CanActive)>;
using TButtonClick = std::function<void(QObject *Sender, TButtonID ButtonID)>;
using TDBModeChange = std::function<void(QObject *Sender, TDBMode DBMode)>;
using TGetQueryParam = std::function<void(QObject *Sender, QString &Param)>;
