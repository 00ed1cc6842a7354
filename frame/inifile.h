#pragma once
// An INI text held in memory with the semantics of the platform's profile functions: section and key names
// match without regard to case, values come back without outer blanks and matching quotes and are cut at
// 2047 bytes, writes produce "key=value" lines ending in CR LF, text on disk is code page 950.

#include "exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Writing the file failed: "Unable to write to <file>".
KDX_DECLARE_EXCEPTION(EIniFileException, Exception);

// A section's lines are split and its keys folded on its first use, once per file, so a const TIniFile
// changes inside: use one from one thread at a time.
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
    // ReadString gives the value back exactly: one with blanks or matching quotes at its ends is stored
    // inside one more pair of quotes; any other value is stored bare.
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Removes the section with every line in it (every section of that name, so that none stays behind).
    void EraseSection(const QString &section);

    // The lines of one section, each value converted straight into the text as WriteString would store it.
    class TSectionText
    {
    public:
        // Appends "key=value", the key followed by index when it is 0 or more. False, and nothing appended,
        // when the value holds a line break or a character code page 950 cannot hold. The key must be a plain
        // name: ASCII without blanks, "=" or line breaks.
        bool Add(QByteArrayView key, qsizetype index, QStringView value);
        // Room for lines of this many characters of keys and values in all, so that the text grows at most once.
        void Reserve(qsizetype chars, qsizetype lines);
        bool IsEmpty() const { return FSize == 0; }

    private:
        friend class TIniFile;
        QByteArray FText;     // room beyond FSize for the lines to come
        qsizetype FSize = 0;
    };
    // EraseSection, then the lines at the end of the text in their order: the text that WriteString for
    // each line would give, for keys that differ without regard to case.
    void ReplaceSection(const QString &section, TSectionText lines);

    // Reads one section's keys in the order its lines hold them, each answer the one ReadString gives. The
    // keys asked of one reader must differ without regard to case: then, while each key asked is the next
    // key in the section, that line is the first of its key and no index is needed. Any other key is looked
    // up as ReadString does, and so is every key after it.
    class TSectionReader
    {
    public:
        TSectionReader(const TIniFile &ini, const QString &section);
        QString Read(QStringView key, const QString &defaultValue = {});

    private:
        const TIniFile &FIni;
        int FSection;
        qsizetype FPos = 0;   // in the section's Body: the line after the last one read in order
        bool FInOrder;
    };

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
        int Start = 0;        // the line in its section's Body, without its line end (Own -1)
        int Length = 0;
        int KeyStart = 0;     // the trimmed key inside the line; KeyLength 0 for lines that hold no key
        int KeyLength = 0;
        int ValueStart = -1;  // the value's offset inside the line
        quint32 Hash = 0;     // of the folded key, once indexed
        bool AsciiKey = true;
        bool First = false;   // no line before it holds its key
        int Own = -1;         // a line written since the text was read: its place in Written
    };
    struct TSection {
        QString Name;         // empty for the lines before the first section
        QByteArray Header;    // the "[name]" line as stored; empty for the head
        QByteArray Body;      // the lines as read (a part of FText) or replaced, each ending in CR LF
        // Split from Body on first use; Dirty once a line was written, Body then no longer the text.
        bool Parsed = false;
        bool Dirty = false;
        QList<TEntry> Entries;
        QList<QByteArray> Written;
        QList<int> Slots;     // open hash of the folded keys -> first entry holding the key, -1 free
        int Keys = 0;
        int Cursor = -1;      // the entry found last
    };

    int FindSection(const QString &section) const;
    TSection &Parsed(int s) const;
    static int FindEntry(TSection &sec, QStringView key);
    static QByteArrayView Line(const TSection &sec, const TEntry &e)
    {
        return e.Own >= 0 ? QByteArrayView(sec.Written.at(e.Own)) : QByteArrayView(sec.Body).sliced(e.Start, e.Length);
    }
    static QByteArrayView KeyOf(const TSection &sec, const TEntry &e) { return Line(sec, e).sliced(e.KeyStart, e.KeyLength); }
    static void Index(TSection &sec, int entry);
    static void Insert(TSection &sec, int entry);
    static void BuildIndex(TSection &sec);
    static QString ValueOf(QByteArrayView value);
    // ReadString in the section of that index (none when below 0).
    QString ReadIn(int section, QStringView key, const QString &defaultValue) const;
    void SectionsChanged() { FCachedValid = false; }

    QString FFileName;
    bool FReadable = true;
    QByteArray FText;                    // the text as read, which the sections read since refer to
    mutable QList<TSection> FSections;   // FSections[0] is the head before the first "[" line
    // The last section looked up: a reader asks for the keys of one section in a row.
    mutable QString FCachedName;
    mutable int FCachedIndex = -1;
    mutable bool FCachedValid = false;
};
