/*
 * Feeds INI texts held in memory to TIniFile, reads and writes keys, and compares both the answers
 * and the whole resulting text byte for byte. FromBytes takes plain literals with bare line feeds
 * as well as text from kdx, which is Big5 with CR LF; ToBytes is expected to give CR LF for both.
 * Lookups are often made in another case than the text has, because names match without regard to
 * it. Each test builds its own object, and just one goes through a file on disk and UpdateFile.
 */
#include "recordfixtures.h"

#include <common/printers.h>
#include <frame/exceptions.h>
#include <frame/inifile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace fixtures;

namespace {

TEST(IniFile, WritesInPlaceAddsAtSectionEndAndKeepsEverythingElse)
{
    TIniFile ini = TIniFile::FromBytes("; head\n[A]\nx = 1\n; note\n\n[b]\ny=2\n");
    ini.WriteString(u("a"), u("X"), u("9"));     // replaced where it stands, in the writer's spelling
    ini.WriteString(u("A"), u("z"), u("新"));    // added after the last line, before the blank one
    ini.WriteString(u("C"), u("k"), u(""));      // new section at the end
    // The replaced line is written anew, so the blanks around its '=' go, while [A] and [b] keep
    // their spelling. An empty value still gets a line, "k=".
    EXPECT_EQ(ini.ToBytes(), kdx("; head\n[A]\nX=9\n; note\nz=新\n\n[b]\ny=2\n[C]\nk=\n"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{u("A"), u("b"), u("C")}));
    EXPECT_EQ(ini.ReadSection(u("a")), (QStringList{u("X"), u("z")}));
}

TEST(IniFile, RewritingAKeyKeepsOneLineAndTheFirstOfTwoWins)
{
    TIniFile ini = TIniFile::FromBytes("[S]\nk=1\nK=2\nother=x\nSample_Chi_Count_17=y\n");
    EXPECT_EQ(ini.ReadString(u("s"), u("k"), u("-")), u("1"));   // the first line of a key is read
    // The first write turns k=1 into K=a and the later ones must find that same line again. K=2 is
    // never touched: if a write went to the second line, the read after it would still give the
    // old value.
    for (const char *v : {"a", "b", "c"}) {
        ini.WriteString(u("S"), u("K"), u(v));
        EXPECT_EQ(ini.ReadString(u("S"), u("k"), u("-")), u(v));
    }
    ini.WriteString(u("S"), u("new"), u("n"));
    // Differs from the line just added only in case, so it has to replace new=n instead of adding
    // another; added lines must be found like those read from the text.
    ini.WriteString(u("S"), u("NEW"), u("m"));
    EXPECT_EQ(ini.ToBytes(), QByteArray("[S]\r\nK=c\r\nK=2\r\nother=x\r\nSample_Chi_Count_17=y\r\nNEW=m\r\n"));
    // Read in file order, then out of it: the same values either way.
    const QStringList keys{u("other"), u("k"), u("new"), u("OTHER"), u("SAMPLE_CHI_COUNT_17"), u("k")};
    // No stored value is "-", so any other answer proves the key was found. After "other" the list
    // steps back to k, forward to new, and back again.
    for (const QString &k : keys)
        EXPECT_NE(ini.ReadString(u("S"), k, u("-")), u("-")) << k.toStdString();
    EXPECT_EQ(ini.ReadString(u("S"), u("missing"), u("-")), u("-"));
}

TEST(IniFile, EraseRemovesEverySectionOfThatName)
{
    TIniFile ini = TIniFile::FromBytes("[S]\na=1\n[T]\nb=2\n[s]\na=old\n");
    // Both [S] and [s] have to go. If only the first went, a=old would come to light as the value
    // of a.
    ini.EraseSection(u("S"));
    EXPECT_FALSE(ini.SectionExists(u("s")));
    EXPECT_EQ(ini.ToBytes(), QByteArray("[T]\r\nb=2\r\n"));
    // Writing after the erase has to build a new section; anything still remembered about the old
    // one would send the line to a place that is gone.
    ini.WriteString(u("S"), u("a"), u("3"));
    EXPECT_EQ(ini.ReadString(u("S"), u("a"), u("-")), u("3"));
}

TEST(IniFile, ReadsWithTheProfileRules)
{
    const TIniFile ini = TIniFile::FromBytes(kdx("[ K ]\n a = \t'單引號' \nb=\"x\ny= \" 內 \" \nnokey\n=v\nc\n"));
    // Blanks and tabs around the section name, the key and the value are dropped first, then one
    // pair of matching quotes.
    EXPECT_EQ(ini.ReadString(u("k"), u("A"), u("-")), u("單引號"));
    // An opening quote without its partner is part of the value.
    EXPECT_EQ(ini.ReadString(u("K"), u("b"), u("-")), u("\"x"));
    EXPECT_EQ(ini.ReadString(u("K"), u("y"), u("-")), u(" 內 "));   // blanks inside the quotes stay
    // A line without '=' defines no key, so the default comes back.
    EXPECT_EQ(ini.ReadString(u("K"), u("nokey"), u("-")), u("-"));
    EXPECT_EQ(ini.ReadString(u("K"), u("missing"), u("def")), u("def"));
    EXPECT_EQ(ini.ReadString(u("none"), u("a"), u("def")), u("def"));
}

TEST(IniFile, WhatIsWrittenIsReadBackExactly)
{
    // Values the profile reading would trim or unquote go inside one pair of quotes; the others stay bare.
    const struct {
        const char *value;
        // The text expected after '='. A value that begins and ends with the same quote gets an
        // outer pair, since reading takes one pair off: "A1" with its quotes is stored as ""A1"".
        // A lone quote or two different ones form no pair and stay bare, and full-width spaces are
        // not trimmed.
        const char *stored;
    } rows[] = {
        {"plain", "plain"},          {"", ""},
        {"\"A1\"", "\"\"A1\"\""},     {"'單引號'", "\"'單引號'\""},
        {"  縮排", "\"  縮排\""},      {"tab\t", "\"tab\t\""},
        {"\"", "\""},                 {"''", "\"''\""},
        {"'x\"", "'x\""},             {"\"open", "\"open"},
        {"in \"side\" q", "in \"side\" q"}, {"　全形　", "　全形　"},
    };
    for (const auto &r : rows) {
        TIniFile ini = TIniFile::FromBytes({});
        ini.WriteString(u("S"), u("k"), u(r.value));
        EXPECT_EQ(ini.ToBytes(), kdx("[S]\nk=") + Big5::encode(u(r.stored)) + "\r\n") << r.value;
        EXPECT_EQ(ini.ReadString(u("S"), u("k"), u("-")), u(r.value)) << r.value;
        // Parsing the bytes again shows that the stored text alone carries the value, not
        // something the writing object remembers.
        EXPECT_EQ(TIniFile::FromBytes(ini.ToBytes()).ReadString(u("s"), u("K"), u("-")), u(r.value)) << r.value;
    }
}

TEST(IniFile, SectionNameEndsAtAClosingBracketThatIsNotASecondByte)
{
    // 也 is 0xA4 0x5D in code page 950: its second byte looks like ']'.
    const QByteArray name = Big5::encode(u("也"));
    // Guards the premise: with another second byte the test would pass without trying the case it
    // is for.
    ASSERT_EQ(name.at(1), ']');
    // The bytes are '[', 0xA4, 0x5D, 0x5D. A plain search for the first ']' would end the name
    // after 0xA4, half a character.
    const TIniFile ini = TIniFile::FromBytes("[" + name + "]\r\nk=v\r\n");
    EXPECT_EQ(ini.ReadSections(), QStringList{u("也")});
    EXPECT_EQ(ini.ReadString(u("也"), u("k"), u("-")), u("v"));
}

TEST(IniFile, RefusesNamesAndValuesThatWouldBreakTheText)
{
    TIniFile ini = TIniFile::FromBytes({});
    // Written out, this value would become two lines and define k2 as well.
    EXPECT_THROW(ini.WriteString(u("S"), u("k"), u("a\r\nk2=b")), EConvertError);
    // Reading splits at '=', so the key would come back as k with the value "1=v".
    EXPECT_THROW(ini.WriteString(u("S"), u("k=1"), u("v")), EConvertError);
    EXPECT_THROW(ini.WriteString(u("S"), u("k"), u("한")), EConvertError);
    EXPECT_THROW(ini.WriteString(u(""), u("k"), u("v")), EConvertError);
    // A refused write must not leave even the header [S] behind, so the checks have to come before
    // the section is created.
    EXPECT_TRUE(ini.ToBytes().isEmpty());
}

TEST(IniFile, MissingFileIsEmptyAndWritable)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("new.ini"));
    TIniFile ini(file);
    // A file that does not exist counts as readable and empty, not as an error.
    EXPECT_TRUE(ini.Readable());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.WriteString(u("V"), u("Ver"), u("1.0"));
    ini.UpdateFile();
    EXPECT_EQ(readBytes(file), QByteArray("[V]\r\nVer=1.0\r\n"));
}

TEST(IniFile, NamesOfEveryLengthAreFoundWithoutRegardToCaseInAnyOrder)
{
    // Names are hashed eight bytes at a time with a shorter end; reads in file order take another path than
    // reads out of it, and the first of two lines of a name wins either way.
    QByteArray text = "[S]\r\n";
    QStringList names;
    // Lengths 1 to 20 fall below, on and above the multiples 8 and 16. The first letter moves on
    // with n, B for 1 and Cd for 2, so no two names are equal even without case.
    for (int n = 1; n <= 20; ++n) {
        QString name;
        for (int i = 0; i < n; ++i)
            name += QLatin1Char(char((i % 2 ? 'a' : 'A') + (n + i) % 26));
        names.append(name);
        text += name.toLatin1() + "=v" + QByteArray::number(n) + "\r\n";
        // The same name in capitals directly after the first line; an answer of "second" would
        // mean the later line won.
        text += name.toUpper().toLatin1() + "=second\r\n";
    }
    const TIniFile ini = TIniFile::FromBytes(text);
    // Pass 0 walks down the file, pass 1 from its last name up.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < names.size(); ++k) {
            const int n = pass == 0 ? k : int(names.size()) - 1 - k;
            const QString want = u("v") + QString::number(n + 1);
            EXPECT_EQ(ini.ReadString(u("s"), names[n].toLower(), u("-")), want) << n;
            EXPECT_EQ(ini.ReadString(u("S"), names[n], u("-")), want) << n;
        }
    // One letter longer than the longest name, so a comparison that stops early would find it by
    // mistake.
    EXPECT_EQ(ini.ReadString(u("S"), names.last() + u("x"), u("-")), u("-"));
}

TEST(IniFile, TextLentByTheCallerIsNotNeededAfterwards)
{
    QByteArray buffer("[S]\r\nk=first\r\n[T]\r\nj=2\r\n");
    // fromRawData wraps the buffer's memory without copying it, so the object gets bytes that it
    // does not own.
    TIniFile ini = TIniFile::FromBytes(QByteArray::fromRawData(buffer.constData(), buffer.size()));
    // Overwrites that memory in place; an object still pointing into it would read only x from
    // here on.
    buffer.fill('x');
    EXPECT_EQ(ini.ReadString(u("S"), u("k"), u("-")), u("first"));
    EXPECT_EQ(ini.ToBytes(), QByteArray("[S]\r\nk=first\r\n[T]\r\nj=2\r\n"));
}

TEST(IniFile, ReplacedSectionHoldsEveryLineAsWrittenAndRefusesBadValuesWhole)
{
    TIniFile ini = TIniFile::FromBytes("[A]\r\nold=1\r\n[B]\r\nb=1\r\n");
    TIniFile::TSectionText lines;
    QByteArray want = "[B]\r\nb=1\r\n[a]\r\n";
    for (int i = 0; i < 3000; ++i) {   // far past the first buffer
        // Between 0 and 49 Chinese characters and then the number, so line lengths keep changing:
        // K0 holds "0", K51 one character and "51".
        const QString value = QString(i % 50, QChar(0x6E2C)) + QString::number(i);
        ASSERT_TRUE(lines.Add("K", i, value));
        want += "K" + QByteArray::number(i) + "=" + Big5::encode(value) + "\r\n";
    }
    // The emoji row starts with a character that can be encoded, so what was already converted has
    // to be taken back when the next one fails; the comparison with want shows any remains.
    for (const char *bad : {"a\nb", "x\r", "中\xF0\x9F\x98\x80", "한"})
        EXPECT_FALSE(lines.Add("BAD", -1, QString::fromUtf8(bad))) << bad;
    // A number of -1 leaves the key without digits. A tab is no line end and is accepted.
    EXPECT_TRUE(lines.Add("TAB", -1, u("a\tb")));
    want += "TAB=a\tb\r\n";
    // The old [A] with its line disappears and the new section stands last, under the spelling
    // given here.
    ini.ReplaceSection(u("a"), std::move(lines));
    EXPECT_EQ(ini.ToBytes(), want);
    EXPECT_EQ(ini.ReadString(u("A"), u("k2999"), u("-")), QString(2999 % 50, QChar(0x6E2C)) + u("2999"));
}

// A reader of one section in order answers as ReadString does, whatever order the keys come in: the keys it
// finds line by line and those it has to look up.
TEST(IniFile, SectionReaderAnswersAsReadStringInAnyOrderOfDistinctKeys)
{
    const char *const text = "[T]\nk=other\n[S]\nk=1\nK=2\n a = x \n; note\nnokey\n=v\n  \nb=\"q\"\n長=中\nA=dup\n"
                             "x y=sp\nc=\nlong_key_name_1=L1\nLONG_KEY_NAME_10='L10'\n[s]\nk=second\nz=later\n";
    const QStringList keys = {u("k"), u("a"), u("b"), u("長"), u("x y"), u("c"), u("missing"), u("nokey"), u(""),
                              u("=v"), u(" a"), u("z"), u("Long_Key_Name_1"), u("long_key_name_10"), u("T")};
    // A fixed seed keeps the orders the same on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (const bool crlf : {false, true}) {
        QByteArray bytes = kdx(text);
        if (crlf)
            bytes.replace("\n", "\r\n");
        // Round 0 takes the keys as listed and round 1 backwards, both in full; later rounds
        // shuffle them and keep between 1 and 15.
        for (int round = 0; round < 200; ++round) {
            QStringList order = keys;
            if (round == 1)
                std::reverse(order.begin(), order.end());
            else if (round > 1)
                std::shuffle(order.begin(), order.end(), random);
            order = order.mid(0, round < 2 ? order.size() : 1 + random() % order.size());
            TIniFile ini = TIniFile::FromBytes(bytes);
            if (round % 3 == 2)
                ini.WriteString(u("S"), u("c"), u("written"));   // lines written since the text was read
            else if (round % 3 == 1)
                (void)ini.ReadString(u("S"), u("b"), {});   // the section split and indexed already
            // Made after the write, so it has to see c=written. In rounds divisible by three it
            // meets text that nothing has read yet.
            TIniFile::TSectionReader reader(ini, u("s"));
            // ReadString works on the same object between the reader's own steps, so the reader's
            // position must survive that.
            for (const QString &key : order)
                ASSERT_EQ(reader.Read(key, u("-")), ini.ReadString(u("S"), key, u("-")))
                    << qPrintable(key) << " round " << round << (crlf ? " CR LF" : " LF");
        }
    }
    const TIniFile ini = TIniFile::FromBytes("[S]\r\nk=1\r\n");
    // A section that is not there still gives a usable reader, which answers with the default.
    TIniFile::TSectionReader none(ini, u("missing"));
    EXPECT_EQ(none.Read(u("k"), u("def")), u("def"));
}

} // namespace
