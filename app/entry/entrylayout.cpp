/*
 * Turns a fixed placement table into the list of entry controls from which the window builds and
 * clears its fields. EntryControls joins each placed name to the record's field for it once, on
 * the first call, and later calls hand back the same list. Class and Type then derive the kind of
 * control and its first marking from that field, so both need Field to be set. EntryTabOrder keeps
 * an order of its own per page, apart from the creation order, and also names controls that the
 * table does not place.
 */
#include "entrylayout.h"

namespace {

// One row of the table below, in plain literals. Name is the key for the field lookup, so it must
// be one that FindControlField knows.
struct TPlace {
    TEntryPage Page;
    const char *Name;
    QRect Geometry;
    QPoint LabelPos;
};

} // namespace

// Text and digits leave the switch and share the plain edit; a new kind not listed here would
// become an edit too.
TEntryClass TEntryControlLayout::Class() const
{
    switch (Field->Kind) {
    case fkCode: return ecCodeBox;
    case fkLines: return ecMemo;
    case fkAnswer: return ecRadioGroup;
    case fkDate: return ecMaskEdit;
    case fkText:
    case fkDigits: break;
    }
    return ecEdit;
}

// Answers take no entry style; a field the user must always fill starts marked, the conditional
// ones are marked by the window's rules as they come to apply.
TControlType TEntryControlLayout::Type() const
{
    if (Field->Kind == fkAnswer)
        return ctIgnore;
    return Field->Required == frYes ? ctMustKeyin : ctNone;
}

const QList<TEntryControlLayout> &EntryControls()
{
    // Each row gives x, y, width and height inside the page, then the label's corner: HEdit1
    // starts at 104, 8 and is 121 by 27, with its label at 16, 16. The window numbers its labels
    // by row, so moving a row renames labels.
    static const TPlace places[] = {
        // 申請人(委託者); HEdit22 and HEdit23 were added last, so they come after the memos here and
        // before HCodeBox1 in the Tab order.
        {epApplicant, "HEdit1", {104, 8, 121, 27}, {16, 16}},
        {epApplicant, "HEdit2", {160, 40, 601, 27}, {16, 48}},
        {epApplicant, "HEdit3", {160, 72, 601, 27}, {16, 80}},
        {epApplicant, "HEdit4", {160, 104, 601, 27}, {16, 109}},
        {epApplicant, "HEdit5", {160, 136, 601, 27}, {16, 141}},
        {epApplicant, "HEdit6", {120, 168, 137, 27}, {16, 171}},
        {epApplicant, "HEdit7", {312, 168, 153, 27}, {264, 170}},
        {epApplicant, "HEdit8", {528, 166, 233, 27}, {472, 171}},
        {epApplicant, "HCodeBox1", {100, 230, 116, 29}, {16, 234}},
        {epApplicant, "HEdit9", {328, 229, 73, 27}, {224, 234}},
        {epApplicant, "HEdit10", {512, 229, 73, 27}, {408, 234}},
        {epApplicant, "HEdit11", {185, 262, 121, 27}, {15, 266}},
        {epApplicant, "HEdit12", {168, 295, 595, 27}, {16, 298}},
        {epApplicant, "Memo1", {168, 328, 593, 68}, {16, 329}},
        {epApplicant, "Memo2", {168, 400, 593, 68}, {16, 401}},
        {epApplicant, "HEdit22", {80, 199, 425, 27}, {16, 201}},
        {epApplicant, "HEdit23", {624, 199, 137, 27}, {512, 202}},
        // 產品資料
        {epProduct, "HEdit13", {144, 32, 617, 27}, {16, 40}},
        {epProduct, "HEdit14", {144, 64, 617, 27}, {16, 72}},
        {epProduct, "HEdit15", {64, 98, 321, 27}, {16, 104}},
        {epProduct, "HEdit16", {440, 98, 321, 27}, {392, 104}},
        {epProduct, "HEdit17", {408, 2, 49, 27}, {320, 6}},
        {epProduct, "HEdit18", {528, 1, 49, 27}, {464, 6}},
        {epProduct, "HCodeBox2", {631, 1, 130, 29}, {582, 5}},
        {epProduct, "HEdit24", {144, 3, 169, 27}, {19, 8}},
        {epProduct, "HCodeBox4", {139, 129, 326, 29}, {15, 135}},
        {epProduct, "HEdit25", {592, 128, 169, 27}, {470, 133}},
        // 物品試驗或技術服務項目 (the grid first; it and the buttons are made apart)
        {epItems, "HEdit19", {136, 167, 185, 27}, {8, 175}},
        {epItems, "HEdit20", {136, 199, 369, 27}, {8, 207}},
        // 取樣資料
        {epSampling, "Memo3", {168, 2, 593, 71}, {16, 3}},
        {epSampling, "Memo4", {167, 76, 593, 67}, {16, 79}},
        {epSampling, "HEdit21", {104, 148, 657, 27}, {16, 151}},
        {epSampling, "HRadioGroup1", {240, 180, 201, 41}, {16, 194}},
        {epSampling, "HRadioGroup2", {576, 179, 185, 41}, {448, 196}},
        {epSampling, "HMaskEdit1", {142, 227, 108, 27}, {17, 232}},
        {epSampling, "HCodeBox3", {396, 226, 110, 29}, {270, 232}},
    };
    // Built once by the lambda and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<TEntryControlLayout> controls = [] {
        QList<TEntryControlLayout> list;
        for (const TPlace &p : places) {
            const QString name = QLatin1String(p.Name);
            list.append({p.Page, name, p.Geometry, p.LabelPos, FindControlField(name)});
        }
        return list;
    }();
    return controls;
}

// The window looks these names up and skips those it cannot find. HPageControl2 stands last on the
// product page, so Tab goes from that page's own fields to the inner tabs.
QStringList EntryTabOrder(TEntryPage page)
{
    switch (page) {
    case epApplicant:
        return {"HEdit1", "HEdit2", "HEdit3", "HEdit4", "HEdit5", "HEdit6", "HEdit7", "HEdit8", "HEdit22",
                "HEdit23", "HCodeBox1", "HEdit9", "HEdit10", "HEdit11", "HEdit12", "Memo1", "Memo2"};
    case epProduct:
        return {"HEdit24", "HEdit17", "HEdit18", "HCodeBox2", "HEdit13", "HEdit14", "HEdit15", "HEdit16",
                "HCodeBox4", "HEdit25", "HPageControl2"};
    case epItems:
        return {"AdvStringGrid1", "HEdit19", "HEdit20"};
    case epSampling:
        return {"Memo3", "Memo4", "HEdit21", "HRadioGroup1", "HRadioGroup2", "HMaskEdit1", "HCodeBox3"};
    }
    // A value outside the four pages gives an empty order.
    return {};
}
