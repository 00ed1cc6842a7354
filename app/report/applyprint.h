#pragma once
// Printing an application: the slots of the reports filled from a TApplyRecord, the attachments chosen at
// every prepare, the long slots sized as they print; the composite then goes to the preview or a PDF.

#include "layouts.h"

#include <app/record/applyrecord.h>

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

// "（如附件)": a full-width opening bracket and a half-width closing one.
QString AttachmentMarker();

// Byte length of a line list's text as typed: its lines and 2 bytes for each line break between them.
int LinesTextLength(const QStringList &lines);

// QRMemo1: the other requirements on the main page, or the marker.
QStringList OtherRequirementsMemo(const QStringList &otherChi, const QStringList &otherEng);
// QRLabel70 and QRLabel71: the two sampler lines of the main page, or the marker and an empty line.
QPair<QString, QString> SamplerLines(const QStringList &samChi, const QStringList &samEng);
// QRLabel68: "code-name、code-name…", an item without a code without the "-".
QString TestItemsText(const QList<TTestItem> &items);
// What the test-item box QRLabel68 prints and what goes on the test-item attachment. When the list does not
// fit the box, the box prints as many whole items as fit with the marker after them (on the same line when
// it fits there whole, else on a line of its own), and the attachment continues with the next item.
struct TTestItemsPrint {
    QString Box;
    QString Attachment;
    bool Attached = false;
};
TTestItemsPrint SplitTestItems(const QList<TTestItem> &items, const TQRLabel &box);
// QRLabel4 of the sampler attachment and QRLabel3 of the other one: every line followed by LF CR LF CR.
QString AttachmentText(const QStringList &chi, const QStringList &eng);
// Whether a pair of line lists goes on its attachment page: more than two lines or 120 bytes or more.
bool NeedsAttachment(const QStringList &chi, const QStringList &eng);

// The eight main-page slots whose font size follows the length of the text they print.
enum TLongSlot { lsApplicant, lsApplNameEng, lsAddrEng, lsEmail, lsCName, lsEName, lsType, lsModel };
// Points for a text of big5Length bytes in the slot (QRLabel9 measures its trimmed text).
int SlotFontSize(TLongSlot slot, int big5Length);
// The element name of a long slot ("QRLabel4" …).
QString LongSlotName(TLongSlot slot);

// The reports and the composite that prints them; made once at the start and kept, so that the reports
// hold the texts of the last printing.
class TApplyPrinter : public QObject
{
    Q_OBJECT
public:
    explicit TApplyPrinter(QObject *parent = nullptr);

    TKDX5172_R01 *KDX5172_R01;
    TKDX5172_R03 *KDX5172_R03;
    TKDX5172_R02 *KDX5172_R02;
    TKDX5172_R04 *KDX5172_R04;
    TQRCompositeReport *QRCompositeReport1;

    // Sets every slot and mark of the three reports from the application (steps 1 to 9).
    void FillSlots(const TApplyRecord &application);
    // The composite's page list: the main form, then the attachments the last filled application needs.
    void QRCompositeReport1AddReports(TQRCompositeReport *Sender);

    // Fills the slots and writes the pages the preview would show as PDF; returns the page count.
    int SaveApplicationPdf(const TApplyRecord &application, const QString &fileName);

private:
    QStringList FSamChi, FSamEng, FOtherChi, FOtherEng;
    bool FTestItemsAttached = false;
};
