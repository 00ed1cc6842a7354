#pragma once
// The least report engine the application form needs: pages of bands, labels, memos and shapes laid out in
// millimetres and painted by one routine for the preview, the printer, PDF and a test's image alike.

#include <frame/printdocument.h>

#include <QFont>
#include <QList>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;
class QPainter;
class QPaintDevice;
class QPagedPaintDevice;
class TQRBand;
class TQRLabel;
class TQuickRep;

enum TAlignment { taLeftJustify, taCenter, taRightJustify };
enum TQRShapeType { qrsHorLine, qrsVertLine, qrsRectangle };
enum TQRBandType { rbPageHeader, rbSummary };

// Where an element draws: the painter in device units and how many of them make a millimetre.
struct TQRPaintContext {
    QPainter &Painter;
    double DotsPerMmX = 1.0;
    double DotsPerMmY = 1.0;
    int PageNumber = 1;   // within the whole document, from 1

    QPointF Point(double xMm, double yMm) const { return {xMm * DotsPerMmX, yMm * DotsPerMmY}; }
    QRectF Rect(const QRectF &mm) const;
};

// Text measured in millimetres on one high-resolution reference, so that the preview, the printer and PDF
// break lines in the same places.
class TQRTextMeasure
{
public:
    explicit TQRTextMeasure(const QFont &font);
    ~TQRTextMeasure();
    TQRTextMeasure(const TQRTextMeasure &) = delete;
    TQRTextMeasure &operator=(const TQRTextMeasure &) = delete;
    double Width(const QString &text) const;
    double LineHeight() const;
    double Ascent() const;
    // The text's printed lines wrapped to maxWidth mm (see QRWrapText); each word and character is measured
    // once per measure and the widths of a line's pieces are added, as the face's advances add up.
    QStringList Wrap(const QString &text, double maxWidth, int maxLines = -1) const;
    QStringList WrapLine(const QString &line, double maxWidth, int maxLines = -1) const;   // one printed line
private:
    struct TImpl;
    TImpl *FImpl;
};

// A label's text as printed lines: line feeds are dropped, every carriage return ends a line, and a line
// wider than maxWidth (mm) wraps; a double-byte character may end a line anywhere, other text only between
// words (a word wider than the whole line is cut where it must be). Wrapping stops after maxLines lines
// (-1: none left out), which are the first lines of the whole wrap. width measures a piece of a line; the
// width of a line is the sum of the widths of its pieces.
QStringList QRPrintedLines(const QString &text);
QStringList QRWrapLine(const QString &line, double maxWidth, const std::function<double(const QString &)> &width,
                       int maxLines = -1);
QStringList QRWrapText(const QString &text, double maxWidth, const std::function<double(const QString &)> &width,
                       int maxLines = -1);

// One printable element of a band, positioned in millimetres from the band's top-left corner.
class TQRPrintable : public QObject
{
    Q_OBJECT
public:
    explicit TQRPrintable(TQRBand *band);
    TQRBand *Band() const;

    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Enabled = true;   // a disabled element is not printed

    QRectF DesignRect() const { return {Left, Top, Width, Height}; }
    // Prints on a band whose top-left corner is at origin (mm); part is the continuation page (0 = first).
    virtual void Print(const TQRPaintContext &ctx, QPointF origin, int part) = 0;
    // Pages this element needs at its place (more than one only for a continued label).
    virtual int Parts() { return 1; }
};

// Fixed text or a slot whose text is set before printing.
class TQRLabel : public TQRPrintable
{
    Q_OBJECT
public:
    explicit TQRLabel(TQRBand *band);

    QString Caption;
    QFont Font;
    TAlignment Alignment = taLeftJustify;
    bool AutoSize = false;      // grows to its text's width, keeping its left edge
    bool AlignToBand = false;   // centred horizontally on its band
    bool AutoStretch = false;   // grows downwards to fit its wrapped text
    bool WordWrap = true;
    // Text that does not fit goes on as many further pages as it needs (the rest of its band repeated).
    bool ContinueOnNewPage = false;
    // Called with the text about to print; may change the font or the text itself.
    std::function<void(TQRLabel *Sender, QString &Value)> OnPrint;

    void Print(const TQRPaintContext &ctx, QPointF origin, int part) override;
    int Parts() override;

    // The rectangle (band mm) and the lines this label prints for a text.
    struct TLayout {
        QRectF Rect;
        QStringList Lines;
        double LineHeight = 0;
        double Ascent = 0;
        int LinesPerPart = 0;
        bool Overflows = false;   // a fixed label: wrapped lines were left out below it
        QList<int> PartStarts;   // continued text: the first line of each further page
    };
    TLayout Layout(const QString &text) const;
    // The text as it will print: the caption after the print hook.
    QString PrintText();

private:
    TLayout ComputeLayout(const QString &text) const;
    unsigned SizingFlags() const;
    // A continued text is laid out once for all of its pages.
    mutable struct {
        bool Valid = false;
        QString Text;
        QFont Font;
        QRectF Design;
        unsigned Sizing = 0;
        double BandWidth = 0;
        TLayout Layout;
    } FLayoutCache;
};

// A list of lines printed one under the other inside a fixed rectangle.
class TQRMemo : public TQRPrintable
{
    Q_OBJECT
public:
    explicit TQRMemo(TQRBand *band);
    QStringList Lines;
    QFont Font;
    TAlignment Alignment = taLeftJustify;
    bool WordWrap = true;
    void Print(const TQRPaintContext &ctx, QPointF origin, int part) override;
};

// A line or a rectangle in black; the pen counts the platform's screen pixels (96 to the inch).
class TQRShape : public TQRPrintable
{
    Q_OBJECT
public:
    explicit TQRShape(TQRBand *band);
    TQRShapeType Shape = qrsRectangle;
    int PenWidth = 1;
    static double PenWidthMm(int pen) { return pen * 25.4 / 96.0; }
    void Print(const TQRPaintContext &ctx, QPointF origin, int part) override;
};

// A band of a report; its elements are its children, printed in the order they were made.
class TQRBand : public QObject
{
    Q_OBJECT
public:
    TQRBand(TQuickRep *report, TQRBandType type, double width, double height);
    TQRBandType BandType;
    double Width, Height;
    QList<TQRPrintable *> Elements() const;
    template <class T> T *Element(const QString &name) const { return findChild<T *>(name, Qt::FindDirectChildrenOnly); }
};

// One report: a page of bands placed from the top-left margin, each printed once.
class TQuickRep : public QObject
{
    Q_OBJECT
public:
    explicit TQuickRep(QObject *parent = nullptr);

    QString ReportTitle;
    TQRBand *AddBand(TQRBandType type, double width, double height);
    QList<TQRBand *> Bands() const;
    template <class T> T *Element(const QString &name) const
    {
        for (TQRBand *b : Bands())
            if (T *e = b->Element<T>(name))
                return e;
        return nullptr;
    }

    static QPageLayout DefaultPageLayout();   // Letter, portrait, 10 mm margins
    // Pages of this report (one, unless a continued label needs more).
    int Prepare();
    int PageCount() const { return FPageCount; }
    void PaintPage(int page, const TQRPaintContext &ctx);
private:
    int FPageCount = 1;
};

// Reports printed one after the other as one document with running page numbers.
class TQRCompositeReport : public QObject, public TPrintDocument
{
    Q_OBJECT
public:
    explicit TQRCompositeReport(QObject *parent = nullptr);

    QString ReportTitle;
    // The reports of the next document, in order; filled by OnAddReports at every prepare.
    QList<QPointer<TQuickRep>> Reports;
    std::function<void(TQRCompositeReport *Sender)> OnAddReports;

    QString Title() const override { return ReportTitle; }
    QPageLayout PageLayout() const override { return TQuickRep::DefaultPageLayout(); }
    int Prepare() override;
    void PaintPage(int page, QPainter &painter) override;
    void Print(QPagedPaintDevice &device) override;

    // The report and its own page that the document's page (0-based) belongs to, after Prepare.
    struct TPageRef {
        TQuickRep *Report = nullptr;
        int Page = 0;
    };
    QList<TPageRef> PageMap() const { return FPages; }
    // Prepares and writes the document as PDF (fonts embedded); returns the page count.
    int SaveToPdf(const QString &fileName);   // throws EInOutError when the file cannot be written
    int SaveToPdf(QIODevice &device);
private:
    QList<TPageRef> FPages;
};

// Prepares doc and paints every page on the device's pages: the preview, the printer and PDF alike.
void PrintDocument(TPrintDocument &doc, QPagedPaintDevice &device);
