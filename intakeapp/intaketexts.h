/*
 * Supplies the captions, labels and messages as inline functions, so several sources can include
 * the header without duplicate definitions. Fixed texts are returned as they stand; those with an
 * argument put a file name or a count in place of %1. None of them keeps state.
 */
#pragma once
// The intake window's own texts.

#include <QString>

namespace IntakeText {
inline QString Title() { return QStringLiteral("委託試驗申請書受理"); }
inline QString ImportCaption() { return QStringLiteral("匯入"); }
inline QString PrintCaption() { return QStringLiteral("列印"); }
inline QString ExportCaption() { return QStringLiteral("匯出"); }
inline QString ImportDialogTitle() { return QStringLiteral("匯入申請書"); }
inline QString ExportDialogTitle() { return QStringLiteral("匯出申請書"); }
// Description and pattern alternate between the bars: *.KDX comes first, and *.* lets a file with
// another extension be picked.
inline QString FileFilter() { return QStringLiteral("申請書檔案 (*.KDX)|*.KDX|全部檔案 (*.*)|*.*"); }
inline QString Importing(const QString &file) { return QStringLiteral("匯入 %1").arg(file); }
inline QString Imported(int count) { return QStringLiteral("匯入完成，共 %1 件").arg(count); }
inline QString ImportStopped(int count) { return QStringLiteral("匯入已中止，已匯入 %1 件").arg(count); }
inline QString NotImported() { return QStringLiteral("下列檔案未匯入："); }
// The count is 64-bit, unlike the int of the import messages; 12 gives "共 12 筆".
inline QString Found(qint64 count) { return QStringLiteral("查詢結果如下，共 %1 筆").arg(count); }
inline QString NoRecord() { return QStringLiteral("沒有目前的申請書"); }
inline QString NoImportRight() { return QStringLiteral("沒有匯入的權限"); }
inline QString Exported(const QString &file) { return QStringLiteral("已匯出至 %1").arg(file); }
inline QString ItemsCaption() { return QStringLiteral("物品試驗或技術服務項目"); }
inline QString IntakeNoLabel() { return QStringLiteral("受理編號"); }
inline QString IntakeDateLabel() { return QStringLiteral("受理日期"); }
inline QString IntakeDateToLabel() { return QStringLiteral("至"); }
inline QString ItemIdLabel() { return QStringLiteral("代碼"); }
inline QString ItemNameLabel() { return QStringLiteral("項目名稱及試驗方法"); }
} // namespace IntakeText
