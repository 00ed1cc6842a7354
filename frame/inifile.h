#pragma once
// An INI text held in memory with the semantics of the platform's profile functions: section and key names
// match without regard to case, values come back without outer blanks and matching quotes and are cut at
// 2047 bytes, writes produce "key=value" lines ending in CR LF, text on disk is code page 950.

#include "exceptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Writing the file failed: "Unable to write to <file>".
KDX_DECLARE_EXCEPTION(EIniFileException, Exception);

class TIniFile
{
public:
    // Reads the named file when it exists; a missing file gives an empty text.
    explicit TIniFile(QString fileName);
    static TIniFile FromBytes(const QByteArray &bytes);

    const QString &FileName() const { return FFileName; }
    // False when the file exists but could not be read.
    bool Readable() const { return FReadable; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;   // key names in file order

    // Replaces the key's value in place, or adds the key at the end of its section, or the section at the end
    // of the text. Names and value must be Big5 text without line breaks (EConvertError otherwise).
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Removes the section with every line in it (every section of that name, so that none stays behind).
    void EraseSection(const QString &section);

    QByteArray ToBytes() const;
    // Writes the whole text beside the file and replaces the file once it is complete;
    // EIniFileException "Unable to write to <file>" when that fails or the file is read-only, the old file then
    // unchanged.
    void UpdateFile() const;

    // The longest value a read returns, in bytes.
    static constexpr int kMaxValueBytes = 2047;

private:
    TIniFile() = default;
    void Parse(const QByteArray &bytes);

    struct TEntry {
        QByteArray Raw;      // the line as stored, without its line end
        QString Key;         // trimmed key name; empty for lines that hold no key
        int ValueStart = -1; // byte offset of the value in Raw
    };
    struct TSection {
        QString Name;        // empty for the lines before the first section
        QByteArray Header;   // the "[name]" line as stored; empty for the head
        QList<TEntry> Entries;
        QHash<QString, int> Index;   // folded key -> first entry holding it
    };

    int FindSection(const QString &section) const;
    static int FindEntry(const TSection &sec, const QString &key);

    QString FFileName;
    bool FReadable = true;
    QList<TSection> FSections;   // FSections[0] is the head before the first "[" line
};
