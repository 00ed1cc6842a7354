#pragma once
// Where every entry control of the window sits: page, class, position, label, byte limit and initial
// control type, in the order the window creates them; and the Tab order of each page.

#include <controls/styles.h>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

enum TEntryPage { epApplicant, epProduct, epItems, epSampling };
enum TEntryClass { ecEdit, ecCodeBox, ecMemo, ecRadioGroup, ecMaskEdit };

struct TEntryControlLayout {
    TEntryPage Page;
    TEntryClass Class;
    QString Name;
    QRect Geometry;       // inside the page
    QString Label;        // caption of its label
    QPoint LabelPos;      // every label is 19 pixels high
    int MaxLength;        // bytes; 0 none
    TControlType Type;    // the initial control type
};

// In creation order, page by page; the test-item grid and its buttons are apart.
const QList<TEntryControlLayout> &EntryControls();

// The Tab order of the controls of a page.
QStringList EntryTabOrder(TEntryPage page);

inline constexpr int kLabelHeight = 19;
