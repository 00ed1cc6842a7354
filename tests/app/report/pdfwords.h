#pragma once
// Words of a PDF page as pdftotext places them, in millimetres from the top-left corner of the page.

#include <QList>
#include <QRectF>
#include <QString>

struct TPdfWord {
    int Page;   // from 0
    QString Text;
    QRectF Box;   // mm
};

struct TPdfText {
    QList<TPdfWord> Words;
    int Pages = 0;
    // Words whose text starts with prefix, in reading order.
    QList<TPdfWord> Find(const QString &prefix, int page = -1) const;
    QString PageText(int page) const;   // the words of a page joined without blanks
};

// Runs pdftotext -bbox; fails the calling test when it cannot.
TPdfText ReadPdfText(const QString &pdfFile);
// Renders the pages to PNG next to the file (prefix-N.png); returns the written files.
QStringList RenderPdf(const QString &pdfFile, const QString &prefix, int dpi = 80);
