/*
 * Hands out the fixed texts of the entry window through inline functions that return a QString
 * made from a compile-time literal, so callers share one spelling and the header can be included
 * in several sources.
 */
#pragma once
// The entry window's own texts: captions, messages and dialog settings.

#include <QString>

namespace EntryText {

inline QString ProgId() { return QStringLiteral("KDX5172_SCN"); }

inline QString ClearCaption() { return QStringLiteral("清畫面F2"); }
inline QString SaveCaption() { return QStringLiteral("存入磁碟片"); }
inline QString LoadCaption() { return QStringLiteral("讀取磁碟片"); }
inline QString PrintCaption() { return QStringLiteral("列印申請書"); }

inline QString Page1() { return QStringLiteral("申請人(委託者)"); }
inline QString Page2() { return QStringLiteral("產品資料"); }
inline QString PageItems() { return QStringLiteral("物品試驗或技術服務項目"); }
inline QString PageSampling() { return QStringLiteral("取樣資料"); }

// The answer groups list Yes first, so index 0 means yes and 1 means no; answerOf and
// indexOfAnswer in the window rely on that order.
inline QString Yes() { return QStringLiteral("是"); }
inline QString No() { return QStringLiteral("否"); }

// Test-item list
inline QString ItemCodeCaption() { return QStringLiteral("檢驗項目代碼"); }
inline QString ItemNameCaption() { return QStringLiteral("檢驗項目名稱"); }
inline QString AddCaption() { return QStringLiteral("新增"); }
inline QString ModifyCaption() { return QStringLiteral("修改"); }
inline QString DeleteCaption() { return QStringLiteral("刪除"); }
inline QString DeleteAllCaption() { return QStringLiteral("刪除全部"); }
inline QString ItemNameMissing() { return QStringLiteral("檢驗項目名稱為必須輸入!"); }
inline QString ChooseRowToDelete() { return QStringLiteral("請選擇欲刪除之資料列!"); }

// Digit fields
inline QString CopyChiFormat() { return QStringLiteral("「中文副本數」資料格式不符"); }
inline QString CopyEngFormat() { return QStringLiteral("「英文副本數」資料格式不符"); }
inline QString ProCountFormat() { return QStringLiteral("「產品件數」資料格式不符"); }
inline QString SamCountFormat() { return QStringLiteral("「樣品數」資料格式不符"); }
inline QString Unencodable() { return QStringLiteral("此字無法存入磁碟片資料,請改用其他字!"); }

// Save and load
inline QString NoTestItem() { return QStringLiteral("試驗項目至少需輸入一項!"); }
inline QString LoadStopped() { return QStringLiteral("資料讀取中斷!檔案內容有誤,僅讀入部分資料!"); }
// A filter is a run of description and pattern pairs parted by bars: the first pair lists KDX
// files, the second everything.
inline QString SaveFilter() { return QStringLiteral("KDX FILES[*.KDX]|*.KDX|All Files [*.*]|*.*"); }
inline QString OpenFilter() { return QStringLiteral("KDX Files [*.KDX]|*.KDX|All Files [*.*]|*.*"); }
inline QString DefaultExt() { return QStringLiteral("KDX"); }
// Carries no extension: CompleteSaveName turns it into TWRPT000.KDX if the name is kept.
inline QString FirstSaveName() { return QStringLiteral("TWRPT000"); }
// The backslash is doubled for C++; the text itself is C:\talv, for which OpenDialogFolder can
// fall back on talv in the home folder.
inline QString OpenFolder() { return QStringLiteral("C:\\talv"); }

} // namespace EntryText
