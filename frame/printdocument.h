#pragma once
// A document that can be previewed and printed page by page: the same paint code serves the preview, the
// printer, PDF and a test's image alike. The report engine implements it; the dialog service shows it.

#include <QString>

class QPageLayout;
class QPagedPaintDevice;
class QPainter;

struct TPrintDocument {
    virtual ~TPrintDocument() = default;
    virtual QString Title() const = 0;
    virtual QPageLayout PageLayout() const = 0;
    // Prepares the pages (for example chooses attachments) and returns their number.
    virtual int Prepare() = 0;
    virtual void PaintPage(int page, QPainter &painter) = 0;   // page 0-based, painter in device units
    // Prepares the document and paints every page on the device's pages.
    virtual void Print(QPagedPaintDevice &device) = 0;
};
