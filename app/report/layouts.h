#pragma once
// The page layouts of the printed application: the main form and its attachments.

#include "engine.h"

#include <QString>

// What one element of a layout table says; a report builds its bands from a list of these.
struct TQRElementRow {
    enum TKind { Label, Memo, Shape };
    enum TFlag : unsigned {
        fLeft = 0,
        fCentre = 1u << 0,
        fAutoSize = 1u << 1,
        fCentredOnBand = 1u << 2,
        fStretch = 1u << 3,
        fFixedSize = 0,
        fHorLine = 1u << 4,
        fVertLine = 1u << 5,
        fRectangle = 1u << 6,
        fPen3 = 1u << 7,
        fSlot = 1u << 8,       // its text is set before printing; the table's text is never printed
        fContinued = 1u << 9,  // text that does not fit goes on further pages
    };
    struct TFontCell {
        int Size = 0;
        bool Bold = false;
    };
    const char *Name;
    TKind Kind;
    double Left, Top, Width, Height;
    TFontCell Font;
    unsigned Format;
    const char *Text;
};

// Builds a band's elements from its table rows, in the order of the rows.
void QRBuildBand(TQRBand *band, const TQRElementRow *rows, int count);

// The agency's web-site address printed in the first note of the main form.
QString AgencyWebSite();
void SetAgencyWebSite(const QString &address);

// The main application form, one summary band.
class TKDX5172_R01 : public TQuickRep
{
    Q_OBJECT
public:
    explicit TKDX5172_R01(QObject *parent = nullptr);
    TQRBand *SummaryBand1;
    TQRLabel *Label(const QString &name) const { return Element<TQRLabel>(name); }
    TQRMemo *QRMemo1;
};

// The attachment with the samplers' names.
class TKDX5172_R02 : public TQuickRep
{
    Q_OBJECT
public:
    explicit TKDX5172_R02(QObject *parent = nullptr);
    TQRBand *PageHeaderBand1;
    TQRBand *SummaryBand1;
    TQRLabel *QRLabel4;   // the sampler names
};

// The attachment with the other requirements.
class TKDX5172_R03 : public TQuickRep
{
    Q_OBJECT
public:
    explicit TKDX5172_R03(QObject *parent = nullptr);
    TQRBand *PageHeaderBand1;
    TQRBand *SummaryBand1;
    TQRLabel *QRLabel3;   // the other requirements
};

// The attachment with the test items that do not fit the main form's box.
class TKDX5172_R04 : public TQuickRep
{
    Q_OBJECT
public:
    explicit TKDX5172_R04(QObject *parent = nullptr);
    TQRBand *PageHeaderBand1;
    TQRBand *SummaryBand1;
    TQRLabel *QRLabel3;   // the test items
};
