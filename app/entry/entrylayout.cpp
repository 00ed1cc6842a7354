#include "entrylayout.h"

namespace {
QString s(const char *utf8) { return QString::fromUtf8(utf8); }
} // namespace

const QList<TEntryControlLayout> &EntryControls()
{
    static const QList<TEntryControlLayout> controls = {
        // 申請人(委託者); HEdit22 and HEdit23 were added last, so they come after the memos here and
        // before HCodeBox1 in the Tab order.
        {epApplicant, ecEdit, "HEdit1", {104, 8, 121, 27}, s("統一編號"), {16, 16}, 8, ctNone},
        {epApplicant, ecEdit, "HEdit2", {160, 40, 601, 27}, s("申請人中文名稱"), {16, 48}, 80, ctMustKeyin},
        {epApplicant, ecEdit, "HEdit3", {160, 72, 601, 27}, s("申請人英文名稱"), {16, 80}, 80, ctNone},
        {epApplicant, ecEdit, "HEdit4", {160, 104, 601, 27}, s("申請人中文地址"), {16, 109}, 70, ctMustKeyin},
        {epApplicant, ecEdit, "HEdit5", {160, 136, 601, 27}, s("申請人英文地址"), {16, 141}, 120, ctNone},
        {epApplicant, ecEdit, "HEdit6", {120, 168, 137, 27}, s("申請人電話"), {16, 171}, 20, ctMustKeyin},
        {epApplicant, ecEdit, "HEdit7", {312, 168, 153, 27}, s("傳真"), {264, 170}, 20, ctNone},
        {epApplicant, ecEdit, "HEdit8", {528, 166, 233, 27}, s("EMAIL"), {472, 171}, 20, ctNone},
        {epApplicant, ecCodeBox, "HCodeBox1", {100, 230, 116, 29}, s("領件方式"), {16, 234}, 1, ctMustKeyin},
        {epApplicant, ecEdit, "HEdit9", {328, 229, 73, 27}, s("中文副本數"), {224, 234}, 0, ctNone},
        {epApplicant, ecEdit, "HEdit10", {512, 229, 73, 27}, s("英文副本數"), {408, 234}, 0, ctNone},
        {epApplicant, ecEdit, "HEdit11", {185, 262, 121, 27}, s("付款公司統一編號"), {15, 266}, 10, ctMustKeyin},
        {epApplicant, ecEdit, "HEdit12", {168, 295, 595, 27}, s("付款公司名稱"), {16, 298}, 200, ctMustKeyin},
        {epApplicant, ecMemo, "Memo1", {168, 328, 593, 68}, s("其他要求(中文)"), {16, 329}, 2000, ctNone},
        {epApplicant, ecMemo, "Memo2", {168, 400, 593, 68}, s("其他要求(英文)"), {16, 401}, 2000, ctNone},
        {epApplicant, ecEdit, "HEdit22", {80, 199, 425, 27}, s("聯絡人"), {16, 201}, 120, ctNone},
        {epApplicant, ecEdit, "HEdit23", {624, 199, 137, 27}, s("聯絡人電話"), {512, 202}, 20, ctNone},
        // 產品資料
        {epProduct, ecEdit, "HEdit13", {144, 32, 617, 27}, s("產品中文名稱"), {16, 40}, 120, ctMustKeyin},
        {epProduct, ecEdit, "HEdit14", {144, 64, 617, 27}, s("產品英文名稱"), {16, 72}, 120, ctNone},
        {epProduct, ecEdit, "HEdit15", {64, 98, 321, 27}, s("規格"), {16, 104}, 200, ctNone},
        {epProduct, ecEdit, "HEdit16", {440, 98, 321, 27}, s("型號"), {392, 104}, 200, ctNone},
        {epProduct, ecEdit, "HEdit17", {408, 2, 49, 27}, s("產品件數"), {320, 6}, 0, ctMustKeyin},
        {epProduct, ecEdit, "HEdit18", {528, 1, 49, 27}, s("樣品數"), {464, 6}, 0, ctNone},
        {epProduct, ecCodeBox, "HCodeBox2", {631, 1, 130, 29}, s("件別"), {582, 5}, 1, ctMustKeyin},
        {epProduct, ecEdit, "HEdit24", {144, 3, 169, 27}, s("CCC_CODE"), {19, 8}, 14, ctNone},
        {epProduct, ecCodeBox, "HCodeBox4", {139, 129, 326, 29}, s("型式試驗名稱"), {15, 135}, 0, ctNone},
        {epProduct, ecEdit, "HEdit25", {592, 128, 169, 27}, s("型式認可證號"), {470, 133}, 14, ctNone},
        // 物品試驗或技術服務項目 (the grid first; it and the buttons are made apart)
        {epItems, ecEdit, "HEdit19", {136, 167, 185, 27}, s("檢驗項目代碼"), {8, 175}, 7, ctNone},
        {epItems, ecEdit, "HEdit20", {136, 199, 369, 27}, s("檢驗項目名稱"), {8, 207}, 80, ctMustKeyin},
        // 取樣資料
        {epSampling, ecMemo, "Memo3", {168, 2, 593, 71}, s("取樣者中文名稱"), {16, 3}, 1000, ctNone},
        {epSampling, ecMemo, "Memo4", {167, 76, 593, 67}, s("取樣者英文名稱"), {16, 79}, 1000, ctNone},
        {epSampling, ecEdit, "HEdit21", {104, 148, 657, 27}, s("取樣地點"), {16, 151}, 70, ctNone},
        {epSampling, ecRadioGroup, "HRadioGroup1", {240, 180, 201, 41}, s("樣品上是否有取樣者簽章"), {16, 194}, 0, ctIgnore},
        {epSampling, ecRadioGroup, "HRadioGroup2", {576, 179, 185, 41}, s("退還殘餘樣品"), {448, 196}, 0, ctIgnore},
        {epSampling, ecMaskEdit, "HMaskEdit1", {142, 227, 108, 27}, s("預定取樣日期"), {17, 232}, 0, ctNone},
        {epSampling, ecCodeBox, "HCodeBox3", {396, 226, 110, 29}, s("預定取樣時間"), {270, 232}, 0, ctNone},
    };
    return controls;
}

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
    return {};
}
