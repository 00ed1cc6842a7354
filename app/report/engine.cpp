/*
 * Lays out text in millimetres and paints report pages from it. A composite's Prepare collects the
 * reports through its OnAddReports callback, has each count its pages from the parts its labels
 * split into, and records a flat list of report and page; PaintPage looks pages up in that list,
 * so Prepare must have run before it. PrintDocument keeps this order for printers and PDF alike.
 * Labels and memos wrap through TQRTextMeasure, which measures on one fixed reference device, so
 * line breaks do not depend on the device painted. A label keeps its last layout, which counting
 * and painting share while text, font and sizes stay the same.
 */
#include "engine.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr double kMmPerInch = 25.4;
// Lines count as fitting when they overrun the rectangle by less than this (rounding of the layout's sizes).
constexpr double kFitSlack = 0.4;
// Layout is measured at a printer's resolution, whatever device paints it.
constexpr int kReferenceDpi = 1200;

// The image is never painted on; it only lends its resolution to the font metrics. Being a local
// static, it is built on first use and the pointer stays valid afterwards.
QPaintDevice *referenceDevice()
{
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_Mono);
        // Qt takes dots per metre: 1200 / 0.0254 rounds to 47244.
        const int dpm = int(std::lround(kReferenceDpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &image;
}

// Measuring and drawing both take their font through here. If only one of them did, painted lines
// could be wider or narrower than the widths they were wrapped by.
QFont printFont(QFont font)
{
    // Unhinted outlines scale linearly, so widths measured once hold on every device.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    return font;
}

bool isDoubleByte(QChar c) { return Big5::charLength(c) == 2; }

void drawLines(const TQRPaintContext &ctx, const QFont &font, const QStringList &lines, const QRectF &rect,
               TAlignment alignment, double lineHeight, double ascent)
{
    QPainter &p = ctx.Painter;
    p.setFont(printFont(font));
    p.setPen(Qt::black);
    std::optional<TQRTextMeasure> measure;
    // Left-aligned text needs no widths, so the measure is built only for the other alignments.
    if (alignment != taLeftJustify)
        measure.emplace(font);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // A skipped empty line still takes up its height, because the baseline is computed from
        // the index i.
        if (line.isEmpty())
            continue;
        double x = rect.left();
        if (alignment != taLeftJustify) {
            // In a 50 mm rectangle a 30 mm line leaves 20 mm free: centred it starts 10 mm in,
            // right-aligned 20 mm in. A line wider than the rectangle gives a negative value and
            // starts left of it.
            const double free = rect.width() - measure->Width(line);
            x += alignment == taCenter ? free / 2 : free;
        }
        const double baseline = rect.top() + i * lineHeight + ascent;
        p.drawText(ctx.Point(x, baseline), line);
    }
}

int fittingLines(double height, double lineHeight)
{
    // QFont reports a point size of -1 when its size was set in pixels, which makes the line
    // height negative.
    if (lineHeight <= 0)
        return 1;
    // A 12-point line is 12 * 25.4 / 72 = 4.23 mm high. A height of 8.2 mm gives 8.6 / 4.23 =
    // 2.03, so two lines; without the slack it would be 1.94 and only one. At least one line is
    // granted however low the element is, so callers can divide text by the result.
    return std::max(1, int(std::floor((height + kFitSlack) / lineHeight)));
}
} // namespace

QRectF TQRPaintContext::Rect(const QRectF &mm) const
{
    return {mm.x() * DotsPerMmX, mm.y() * DotsPerMmY, mm.width() * DotsPerMmX, mm.height() * DotsPerMmY};
}

// --- measuring and wrapping ---

namespace {
// Where the piece of a line that starts at i ends: one double-byte character, a run of other non-blank
// characters, or a run of blanks.
qsizetype pieceEnd(const QString &line, qsizetype i)
{
    const QChar c = line.at(i);
    qsizetype j = i + 1;
    if (isDoubleByte(c)) {
        // A high surrogate counted as double-byte takes the unit after it into the same piece.
        if (c.isHighSurrogate() && j < line.size())
            ++j;
    } else if (c == QLatin1Char(' ')) {
        while (j < line.size() && line.at(j) == QLatin1Char(' '))
            ++j;
    } else {
        while (j < line.size() && !isDoubleByte(line.at(j)) && line.at(j) != QLatin1Char(' '))
            ++j;
    }
    return j;
}

// Greedy wrapping of one printed line into out, until out holds limit lines. advance(piece) gives a
// piece's width in units that add up exactly (so a line is never measured again as it grows);
// width(units) turns them into the unit of maxWidth.
template <class Advance, class Width>
void wrapLine(const QString &line, double maxWidth, const Advance &advance, const Width &width, qsizetype limit,
              QStringList &out)
{
    // Lets the end of the function tell whether this line has produced any output yet, since out
    // may already hold earlier lines.
    const qsizetype first = out.size();
    QString current;
    double units = 0;   // of current
    auto flush = [&] {
        // Trailing blanks are dropped so that they do not shift centred or right-aligned text.
        while (current.endsWith(QLatin1Char(' ')))
            current.chop(1);
        out << current;
        current.clear();
        units = 0;
    };
    for (qsizetype i = 0; i < line.size() && out.size() < limit;) {
        const qsizetype j = pieceEnd(line, i);
        const QString piece = line.mid(i, j - i);
        i = j;
        const double pieceUnits = advance(piece);
        if (width(units + pieceUnits) <= maxWidth) {
            current += piece;
            units += pieceUnits;
            continue;
        }
        if (piece.startsWith(QLatin1Char(' '))) {
            flush();   // the break swallows the blanks
            continue;
        }
        // When only blanks stand before a piece that does not fit, they are overwritten below
        // instead of being put out as an empty line.
        if (!current.trimmed().isEmpty()) {
            flush();
            if (out.size() >= limit)
                return;
        }
        current = piece;
        units = pieceUnits;
        // A word wider than the whole line is cut where it must be: as many characters as fit, at least one.
        while (width(units) > maxWidth && current.size() > 1 && out.size() < limit) {
            // With a limit of 10 and characters 3 wide, a word of 8 is cut after 3 characters (9
            // fits, 12 does not), then after 3 more; the last 2 stay in current with 6 units, and
            // the next piece may join them. Starting at one character makes every round shorten
            // the word, even when a single character is too wide.
            qsizetype n = 1;
            double head = advance(current.left(1));
            for (; n < current.size(); ++n) {
                const double next = head + advance(current.mid(n, 1));
                if (width(next) > maxWidth)
                    break;
                head = next;
            }
            out << current.left(n);
            current = current.mid(n);
            units -= head;
        }
    }
    // Puts out what is left after the last break. An empty input line has added nothing by now and
    // still has to yield one empty line, or blank lines would vanish from the print.
    if (out.size() < limit && (!current.isEmpty() || out.size() == first))
        flush();
}

template <class Advance, class Width>
QStringList wrapText(const QString &text, double maxWidth, const Advance &advance, const Width &width, int maxLines)
{
    // A negative maxLines means no limit.
    const qsizetype limit = maxLines < 0 ? std::numeric_limits<qsizetype>::max() : maxLines;
    QStringList out;
    const QStringList lines = QRPrintedLines(text);
    for (const QString &line : lines) {
        if (out.size() >= limit)
            break;
        wrapLine(line, maxWidth, advance, width, limit, out);
    }
    return out;
}
} // namespace

// The constructor fills this as an aggregate, so the order of the fields has to match its
// initializer.
struct TQRTextMeasure::TImpl {
    QFontMetricsF Metrics;
    double Em;   // mm
    // Advances on the reference device: a piece measured once serves every line of this measure.
    mutable QHash<char16_t, double> CharAdvances;
    mutable QHash<QString, double> PieceAdvances;

    double Advance(const QString &piece) const
    {
        // Single characters, such as each double-byte one, are looked up by code unit, which
        // spares hashing a string.
        if (piece.size() == 1) {
            const char16_t c = piece.at(0).unicode();
            auto it = CharAdvances.constFind(c);
            if (it == CharAdvances.constEnd())
                it = CharAdvances.insert(c, Metrics.horizontalAdvance(piece));
            return *it;
        }
        auto it = PieceAdvances.constFind(piece);
        if (it == PieceAdvances.constEnd())
            it = PieceAdvances.insert(piece, Metrics.horizontalAdvance(piece));
        return *it;
    }
    // Advances are in dots of the reference device: 1200 of them make 25.4 mm, 600 make 12.7 mm.
    static double ToMm(double advance) { return advance * kMmPerInch / kReferenceDpi; }
};

TQRTextMeasure::TQRTextMeasure(const QFont &font)
    : FImpl(new TImpl{QFontMetricsF(printFont(font), referenceDevice()), font.pointSizeF() * kMmPerInch / 72.0, {}, {}})
{
}
TQRTextMeasure::~TQRTextMeasure() { delete FImpl; }

// Measures the text as a whole and past the caches, whereas Wrap adds up the advances of the
// pieces.
double TQRTextMeasure::Width(const QString &text) const
{
    return TImpl::ToMm(FImpl->Metrics.horizontalAdvance(text));
}
// Lines are one em apart, as the form's Kai face spaced them: the layout's heights hold two 12-point
// lines in 9 mm. The first baseline sits the face's ascent below the top, so glyphs start at the top.
double TQRTextMeasure::LineHeight() const { return FImpl->Em; }
double TQRTextMeasure::Ascent() const { return TImpl::ToMm(FImpl->Metrics.ascent()); }

QStringList TQRTextMeasure::Wrap(const QString &text, double maxWidth, int maxLines) const
{
    const TImpl &impl = *FImpl;
    return wrapText(text, maxWidth, [&impl](const QString &piece) { return impl.Advance(piece); }, &TImpl::ToMm,
                    maxLines);
}

// Unlike Wrap, this does not split at carriage returns: the text counts as one printed line
// already, as a memo's entries do.
QStringList TQRTextMeasure::WrapLine(const QString &line, double maxWidth, int maxLines) const
{
    const TImpl &impl = *FImpl;
    QStringList out;
    wrapLine(line, maxWidth, [&impl](const QString &piece) { return impl.Advance(piece); }, &TImpl::ToMm,
             maxLines < 0 ? std::numeric_limits<qsizetype>::max() : maxLines, out);
    return out;
}

// Carriage returns separate lines and line feeds are ignored. "a\r\nb\r" becomes "a\rb\r", splits
// into "a", "b" and an empty rest, and yields two lines. "a\n\r\n\r" yields "a" and one empty
// line. Empty text yields a single empty line.
QStringList QRPrintedLines(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\r'));
    // The carriage return after the last line ends it; it opens no further line.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// The caller's function already measures in the unit of maxWidth, so the conversion is the
// identity. Widths of pieces are added up, so the function should give sums that hold for the
// joined text.
QStringList QRWrapLine(const QString &line, double maxWidth, const std::function<double(const QString &)> &width,
                       int maxLines)
{
    QStringList out;
    wrapLine(line, maxWidth, width, [](double w) { return w; },
             maxLines < 0 ? std::numeric_limits<qsizetype>::max() : maxLines, out);
    return out;
}

QStringList QRWrapText(const QString &text, double maxWidth, const std::function<double(const QString &)> &width,
                       int maxLines)
{
    return wrapText(text, maxWidth, width, [](double w) { return w; }, maxLines);
}

// --- elements ---

TQRPrintable::TQRPrintable(TQRBand *band) : QObject(band) {}
// The cast relies on the parent being the band passed to the constructor. It is null for a label
// made without one, which the layout code allows for.
TQRBand *TQRPrintable::Band() const { return static_cast<TQRBand *>(parent()); }

TQRLabel::TQRLabel(TQRBand *band) : TQRPrintable(band) {}

// OnPrint receives a copy of the caption, so a changed value affects this printing and leaves
// Caption alone. The handler may also change the label itself, for instance its font size, so this
// has to run before Layout.
QString TQRLabel::PrintText()
{
    QString value = Caption;
    if (OnPrint)
        OnPrint(this, value);
    return value;
}

// Holds one layout, keyed by everything ComputeLayout reads. A new property that influences the
// layout has to join this key, or a stale layout is returned after it changes.
TQRLabel::TLayout TQRLabel::Layout(const QString &text) const
{
    auto &cache = FLayoutCache;
    const double bandWidth = Band() ? Band()->Width : Width;
    if (!cache.Valid || cache.Text != text || cache.Font != Font || cache.Design != DesignRect()
        || cache.Sizing != SizingFlags() || cache.BandWidth != bandWidth)
        cache = {true, text, Font, DesignRect(), SizingFlags(), bandWidth, ComputeLayout(text)};
    return cache.Layout;
}

unsigned TQRLabel::SizingFlags() const
{
    // One bit per flag, so that a single comparison covers all five: AutoStretch with WordWrap
    // alone gives 4 + 8 = 12.
    return unsigned(AutoSize) | unsigned(AlignToBand) << 1 | unsigned(AutoStretch) << 2 | unsigned(WordWrap) << 3
           | unsigned(ContinueOnNewPage) << 4;
}

// Decides width first, then height. The height follows one of three ways: AutoStretch grows the
// rectangle to the text, ContinueOnNewPage without AutoSize splits the lines into parts, and
// otherwise the lines are cut to those that fit. An AutoSize label therefore never gets part
// starts and stays on one page.
TQRLabel::TLayout TQRLabel::ComputeLayout(const QString &text) const
{
    TLayout l;
    const TQRTextMeasure measure(Font);
    l.LineHeight = measure.LineHeight();
    l.Ascent = measure.Ascent();
    l.Rect = DesignRect();
    const double bandWidth = Band() ? Band()->Width : Width;
    // A label that keeps its height wraps no further than one line past what it shows.
    const bool keepsHeight = !AutoStretch && !(ContinueOnNewPage && !AutoSize);
    const int fitting = fittingLines(Height, l.LineHeight);
    const auto wrap = [&](double maxWidth) {
        if (!WordWrap) {
            l.Lines = QRPrintedLines(text);
            return;
        }
        // The one line beyond the fitting ones is what lets cut() notice the overflow without
        // wrapping the rest of a long text.
        l.Lines = measure.Wrap(text, maxWidth, keepsHeight ? fitting + 1 : -1);
    };
    const auto cut = [&] {
        l.LinesPerPart = fitting;
        l.Overflows = l.Lines.size() > fitting;
        if (l.Overflows)
            l.Lines = l.Lines.mid(0, fitting);
    };

    if (AutoSize) {
        double widest = 0;
        const QStringList lines = QRPrintedLines(text);
        for (const QString &line : lines)
            widest = std::max(widest, measure.Width(line));
        // An unaligned label may widen up to the right edge of the band, but its room is never
        // less than its designed width. At Left 100 in a 190 mm band, a 40 mm label has 90 mm:
        // text 60 mm wide makes it 60, text 120 mm wide makes it 90 and, with WordWrap, wraps
        // there.
        const double room = AlignToBand ? bandWidth : std::max(Width, bandWidth - Left);
        l.Rect.setWidth(std::min(widest, room));
        if (AlignToBand)
            l.Rect.moveLeft((bandWidth - l.Rect.width()) / 2);
        wrap(room);
        if (AutoStretch) {
            l.Rect.setHeight(std::max(Height, l.Lines.size() * l.LineHeight));
            l.LinesPerPart = int(l.Lines.size());
        } else {
            // Auto size widens a label but never lengthens it: what wraps below its height is not printed,
            // so a long contact or model does not run over the row beneath.
            cut();
        }
        return l;
    }

    wrap(Width);
    if (AutoStretch) {
        l.Rect.setHeight(std::max(Height, l.Lines.size() * l.LineHeight));
        l.LinesPerPart = int(l.Lines.size());
    } else if (!ContinueOnNewPage) {
        cut();
    } else {
        l.LinesPerPart = fitting;
        // A continuation page starts with text, not with the empty line that followed the last one.
        for (int i = l.LinesPerPart; i < l.Lines.size(); i += l.LinesPerPart) {
            while (i < l.Lines.size() && l.Lines.at(i).isEmpty())
                ++i;
            if (i < l.Lines.size())
                l.PartStarts << i;
        }
    }
    if (AlignToBand)
        l.Rect.moveLeft((bandWidth - l.Rect.width()) / 2);
    return l;
}

int TQRLabel::Parts()
{
    if (!Enabled || !ContinueOnNewPage)
        return 1;
    // Runs OnPrint as Print does, so a handler is called for counting and again for painting. It
    // has to give the same text and font each time, or the page count will not match what is
    // painted.
    return int(Layout(PrintText()).PartStarts.size()) + 1;
}

void TQRLabel::Print(const TQRPaintContext &ctx, QPointF origin, int part)
{
    if (!Enabled)
        return;
    const QString text = PrintText();
    TLayout l = Layout(text);
    QStringList lines = l.Lines;
    // Everything but the continued text repeats on a continuation page.
    if (ContinueOnNewPage) {
        // A part past the last one starts at the end of the lines and prints nothing, which
        // happens when another label of the report continues for longer.
        const qsizetype from = part == 0 ? 0 : part <= l.PartStarts.size() ? l.PartStarts.at(part - 1) : lines.size();
        lines = lines.mid(from, l.LinesPerPart);
    }
    drawLines(ctx, Font, lines, l.Rect.translated(origin), Alignment, l.LineHeight, l.Ascent);
}

TQRMemo::TQRMemo(TQRBand *band) : TQRPrintable(band) {}

// A memo has no continuation: it ignores the part and repeats the same lines on each page of its
// report. Each entry wraps on its own within the lines still left, and whatever exceeds the height
// is not printed.
void TQRMemo::Print(const TQRPaintContext &ctx, QPointF origin, int)
{
    if (!Enabled)
        return;
    const TQRTextMeasure measure(Font);
    const int fitting = fittingLines(Height, measure.LineHeight());
    QStringList lines;
    for (const QString &line : Lines) {
        if (lines.size() >= fitting)
            break;
        lines += WordWrap ? measure.WrapLine(line, Width, int(fitting - lines.size())) : QStringList{line};
    }
    lines = lines.mid(0, fitting);
    drawLines(ctx, Font, lines, DesignRect().translated(origin), Alignment, measure.LineHeight(), measure.Ascent());
}

TQRShape::TQRShape(TQRBand *band) : TQRPrintable(band) {}

void TQRShape::Print(const TQRPaintContext &ctx, QPointF origin, int)
{
    if (!Enabled)
        return;
    QPainter &p = ctx.Painter;
    const double pen = PenWidthMm(PenWidth);
    QPen qpen(Qt::black, pen * ctx.DotsPerMmY);
    // Square corners and flat ends keep strokes from reaching past their end points.
    qpen.setJoinStyle(Qt::MiterJoin);
    qpen.setCapStyle(Qt::FlatCap);
    p.setPen(qpen);
    p.setBrush(Qt::NoBrush);
    const QRectF r = DesignRect().translated(origin);
    switch (Shape) {
    // The line runs through the middle of the bounds, so their height moves it without making it
    // thicker.
    case qrsHorLine: {
        const double y = r.center().y();
        p.drawLine(ctx.Point(r.left(), y), ctx.Point(r.right(), y));
        break;
    }
    case qrsVertLine: {
        const double x = r.center().x();
        p.drawLine(ctx.Point(x, r.top()), ctx.Point(x, r.bottom()));
        break;
    }
    case qrsRectangle:
        // The pen stays inside the shape's bounds.
        p.drawRect(ctx.Rect(r.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2)));
        break;
    }
}

// --- bands and reports ---

TQRBand::TQRBand(TQuickRep *report, TQRBandType type, double width, double height)
    : QObject(report), BandType(type), Width(width), Height(height)
{
}

// Children come in the order they were created, which is also the order they are painted in.
QList<TQRPrintable *> TQRBand::Elements() const
{
    return findChildren<TQRPrintable *>(QString(), Qt::FindDirectChildrenOnly);
}

TQuickRep::TQuickRep(QObject *parent) : QObject(parent) {}

TQRBand *TQuickRep::AddBand(TQRBandType type, double width, double height)
{
    // The report becomes the band's QObject parent and deletes it with itself.
    return new TQRBand(this, type, width, height);
}

QList<TQRBand *> TQuickRep::Bands() const { return findChildren<TQRBand *>(QString(), Qt::FindDirectChildrenOnly); }

QPageLayout TQuickRep::DefaultPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(10.0, 10.0, 10.0, 10.0),
                       QPageLayout::Millimeter);
}

int TQuickRep::Prepare()
{
    int pages = 1;
    // Continued labels run side by side, so the longest one decides: labels of 3 and 2 parts make
    // 3 pages, not 5. A report without any continued text still has one page.
    for (TQRBand *band : Bands())
        for (TQRPrintable *e : band->Elements())
            pages = std::max(pages, e->Parts());
    FPageCount = pages;
    return pages;
}

void TQuickRep::PaintPage(int page, const TQRPaintContext &ctx)
{
    // Bands stack from the top-left margin; a continued page repeats every band around the continued text.
    double top = 0;
    // Bands stack in the order they were added, each starting where the designed height of the one
    // before ends; a label that stretched does not push the next band down.
    for (TQRBand *band : Bands()) {
        const QPointF origin(0, top);
        for (TQRPrintable *e : band->Elements())
            e->Print(ctx, origin, page);
        top += band->Height;
    }
}

TQRCompositeReport::TQRCompositeReport(QObject *parent) : QObject(parent) {}

int TQRCompositeReport::Prepare()
{
    // The callback appends to this list, so without clearing it every further prepare would add
    // the same reports again.
    Reports.clear();
    if (OnAddReports)
        OnAddReports(this);
    FPages.clear();
    for (const QPointer<TQuickRep> &report : std::as_const(Reports)) {
        // A QPointer turns null when its report is deleted; such a report contributes no pages.
        if (!report)
            continue;
        const int pages = report->Prepare();
        // Page numbers restart with each report: a one-page form followed by a two-page attachment
        // gives the form's 0, then the attachment's 0 and 1.
        for (int i = 0; i < pages; ++i)
            FPages.append({report.data(), i});
    }
    return int(FPages.size());
}

void TQRCompositeReport::PaintPage(int page, QPainter &painter)
{
    // A page outside the prepared list, or one whose report is null, paints nothing.
    if (page < 0 || page >= FPages.size() || !FPages.at(page).Report)
        return;
    QPaintDevice *device = painter.device();
    // Each axis gets its own dots per millimetre; 1200 dpi gives about 47.24. The context carries
    // the page number counted from 1 over the whole composite.
    TQRPaintContext ctx{painter, device->logicalDpiX() / kMmPerInch, device->logicalDpiY() / kMmPerInch, page + 1};
    painter.save();
    FPages.at(page).Report->PaintPage(FPages.at(page).Page, ctx);
    painter.restore();
}

void TQRCompositeReport::Print(QPagedPaintDevice &device)
{
    PrintDocument(*this, device);
}

int TQRCompositeReport::SaveToPdf(QIODevice &device)
{
    QPdfWriter writer(&device);
    // Layout and resolution have to be set before PrintDocument opens its painter, since the first
    // page begins there.
    writer.setPageLayout(PageLayout());
    writer.setResolution(kReferenceDpi);
    writer.setTitle(Title());
    writer.setCreator(Title());
    PrintDocument(*this, writer);
    // PrintDocument has run Prepare, so the list now holds the pages just written.
    return int(FPages.size());
}

int TQRCompositeReport::SaveToPdf(const QString &fileName)
{
    QFile file(fileName);
    // Opening empties an existing file before anything is laid out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    const int pages = SaveToPdf(file);
    // The painter has ended by now, so the PDF is complete. The flush comes before success is
    // reported because buffered bytes may fail only when they reach the disk, for example when it
    // is full.
    if (file.error() != QFileDevice::NoError || !file.flush())
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    file.close();
    return pages;
}

void PrintDocument(TPrintDocument &doc, QPagedPaintDevice &device)
{
    const int pages = doc.Prepare();
    QPainter painter(&device);
    for (int page = 0; page < pages; ++page) {
        // The device starts on its first page when the painter opens, so a new one is requested
        // only between pages; asking before the first would leave a blank sheet in front.
        if (page > 0)
            device.newPage();
        doc.PaintPage(page, painter);
    }
}
