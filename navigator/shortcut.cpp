/*
 * Converts hot keys between Qt keys, packed 16-bit values and display text. A Qt key goes through
 * VirtualKeyFromQt first, and ShortCut then joins the resulting code with the modifiers.
 * ShortCutToText takes the packed value apart again for display.
 */
#include "navtypes.h"

TShortCut ShortCut(int virtualKey, Qt::KeyboardModifiers shift)
{
    // The mask keeps a large code from spilling into the modifier bits. Ctrl with F7 (118, or
    // 0x76) gives 0x4076.
    TShortCut sc = TShortCut(virtualKey & 0xFF);
    if (shift & Qt::ShiftModifier)
        sc |= scShift;
    if (shift & Qt::ControlModifier)
        sc |= scCtrl;
    if (shift & Qt::AltModifier)
        sc |= scAlt;
    return sc;
}

namespace {
struct KeyName {
    int Vk;
    const char *Name;
};
// Names of the keys that are neither letters, digits nor function keys.
constexpr KeyName kKeyNames[] = {
    {8, "BkSp"},   {9, "Tab"},    {13, "Enter"}, {27, "Esc"},   {32, "Space"}, {33, "PgUp"},
    {34, "PgDn"},  {35, "End"},   {36, "Home"},  {37, "Left"},  {38, "Up"},    {39, "Right"},
    {40, "Down"},  {45, "Ins"},   {46, "Del"},
};

struct QtKeyMap {
    int Qt;
    int Vk;
};
// Qt reports Shift+Tab as Key_Backtab, so both tab keys map to 9 and the Shift modifier alone
// tells them apart.
constexpr QtKeyMap kQtKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
};
} // namespace

QString ShortCutToText(TShortCut shortCut)
{
    if (shortCut == 0)
        return {};
    const int vk = shortCut & 0xFF;
    QString name;
    // Covers F1 to F24, codes 112 to 135; 118 becomes 118 - 112 + 1 = 7, hence "F7".
    if (vk >= vkF1 && vk < vkF1 + 24)
        name = QStringLiteral("F%1").arg(vk - vkF1 + 1);
    else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        name = QChar(vk);
    else
        for (const auto &k : kKeyNames)
            if (k.Vk == vk)
                name = QString::fromLatin1(k.Name);
    if (name.isEmpty())
        return {};   // a key without a name has no text form, modifiers included
    QString text;
    if (shortCut & scShift)
        text += QStringLiteral("Shift+");
    if (shortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & scAlt)
        text += QStringLiteral("Alt+");
    return text + name;
}

int VirtualKeyFromQt(int qtKey)
{
    // Relies on Qt numbering its function keys consecutively: Key_F7 lies 6 above Key_F1 and
    // yields 118.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vkF1 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;   // Qt and the virtual keys share the ASCII codes here
    for (const auto &k : kQtKeys)
        if (k.Qt == qtKey)
            return k.Vk;
    return 0;
}
