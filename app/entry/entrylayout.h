#pragma once
// Where every entry control of the window sits, in the order the window creates them, and the Tab order
// of each page. What a control shows (its class, label, byte limit and required marking) follows the
// record's field behind it.

#include <app/record/applyrecord.h>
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
    QString Name;
    QRect Geometry;       // inside the page
    QPoint LabelPos;      // every label is 19 pixels high
    const TFieldInfo *Field;   // the record's field the control shows

    TEntryClass Class() const;
    const QString &Label() const { return Field->Label; }
    int MaxLength() const { return Field->MaxBytes; }   // bytes; 0 none (the date keeps to its mask)
    TControlType Type() const;   // the initial control type
};

// In creation order, page by page; the test-item grid and its buttons are apart.
const QList<TEntryControlLayout> &EntryControls();

// The Tab order of the controls of a page.
QStringList EntryTabOrder(TEntryPage page);

inline constexpr int kLabelHeight = 19;
