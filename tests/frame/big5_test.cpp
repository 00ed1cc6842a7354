#include <common/printers.h>
#include <frame/big5.h>

#include <gtest/gtest.h>

#include <random>

namespace {

struct LengthRow {
    const char *name;
    const char *utf8;
    int bytes;
};

class Big5Length : public testing::TestWithParam<LengthRow> {};

TEST_P(Big5Length, CountsBytes)
{
    EXPECT_EQ(Big5::length(QString::fromUtf8(GetParam().utf8)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, Big5Length,
                         testing::Values(LengthRow{"empty", "", 0}, LengthRow{"ascii", "ABC 12", 6},
                                         LengthRow{"chinese", "申請人", 6}, LengthRow{"mixed", "A功B", 4},
                                         LengthRow{"fullwidth_paren", "（如附件)", 9}),
                         [](const auto &r) { return std::string(r.param.name); });

TEST(Big5, RoundTripKeepsBackslashSecondBytes)
{
    // 功 and 許 end in 0x5C; the codec must not treat it as an escape.
    const QString text = QString::fromUtf8("功許\\A");
    const QByteArray bytes = Big5::encode(text);
    EXPECT_EQ(bytes.size(), 6);
    EXPECT_EQ(bytes.at(1), '\\');
    EXPECT_EQ(Big5::decode(bytes), text);
}

TEST(Big5, RefusesWhatCodePage950CannotHold)
{
    EXPECT_TRUE(Big5::canEncode(QString::fromUtf8("中文 ABC")));
    EXPECT_EQ(Big5::firstUnencodable(QString::fromUtf8("中😀")), 1);   // outside the BMP
    EXPECT_EQ(Big5::firstUnencodable(QString::fromUtf8("AB\u0E01")), 2); // Thai
    EXPECT_EQ(Big5::firstUnencodable(QString::fromUtf8("简体")), 0);     // simplified-only character
}

TEST(Big5, EncodableDropsWholeCharactersAndSaysWhich)
{
    QString dropped;
    // The emoji is a surrogate pair: both halves go, none is left behind to become '?'.
    EXPECT_EQ(Big5::encodable(QString::fromUtf8("中😀文简A"), &dropped), QString::fromUtf8("中文A"));
    EXPECT_EQ(dropped, QString::fromUtf8("😀简"));
    bool ok = false;
    EXPECT_EQ(Big5::encode(QString::fromUtf8("功許"), ok), QByteArray("\xA5\x5C\xB3\x5C"));
    EXPECT_TRUE(ok);
    Big5::encode(QString::fromUtf8("中😀"), ok);
    EXPECT_FALSE(ok);
}

TEST(Big5, ColumnsAndCutsNeverSplitADoubleByteCharacter)
{
    const QString text = QString::fromUtf8("A中B");
    EXPECT_EQ(Big5::byteColumn(text, 2), 3);
    EXPECT_EQ(Big5::charPosition(text, 2), 1);   // inside 中: its start
    EXPECT_EQ(Big5::leftBytes(text, 2), QStringLiteral("A"));
    EXPECT_EQ(Big5::leftBytes(text, 3), QString::fromUtf8("A中"));
}

// The conversions answer from tables filled on first use; the converter is the reference for every answer.
TEST(Big5Tables, DecodeAgreesWithTheConverterOverEveryLeadAndTrail)
{
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        QByteArray row;
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            const QByteArrayView bytes(pair, 2);
            ASSERT_EQ(Big5::decode(bytes), Big5::converterDecode(bytes)) << std::hex << lead << ' ' << trail;
            if (trail >= 0x40)
                row.append(pair, 2);
        }
        // In context: one pair after another, after ASCII, and a lead byte cut off at the end.
        for (const QByteArray &text : {row, "A" + row + "B", row + char(lead), QByteArray(1, char(lead)) + "AB"})
            ASSERT_EQ(Big5::decode(text), Big5::converterDecode(text)) << std::hex << lead;
    }
}

TEST(Big5Tables, EncodeAgreesWithTheConverterOverEveryCharacter)
{
    QString mapped;   // every character the converter writes as a pair that reads back
    for (int u = 0x80; u <= 0xFFFF; ++u) {
        const QString one{QChar(char16_t(u))};
        const QByteArray want = Big5::converterEncode(one);
        const bool roundTrip = Big5::converterDecode(want) == one;
        ASSERT_EQ(Big5::encode(one), want) << std::hex << u;
        bool ok = false;
        ASSERT_EQ(Big5::encode(one, ok), want) << std::hex << u;
        ASSERT_EQ(ok, roundTrip) << std::hex << u;
        ASSERT_EQ(Big5::length(one), want.size()) << std::hex << u;
        ASSERT_EQ(Big5::canEncode(one), roundTrip && want.size() == 2) << std::hex << u;
        char out[2];
        if (const char *end = Big5::encodeTo(one, out))
            ASSERT_EQ(QByteArrayView(out, end - out), want) << std::hex << u;
        if (roundTrip && want.size() == 2)
            mapped += one;
    }
    EXPECT_GT(mapped.size(), 13000);   // the code page's double-byte characters
    const QString text = QStringLiteral("A") + mapped + QStringLiteral(" z");
    const QByteArray bytes = Big5::encode(text);
    EXPECT_EQ(bytes, Big5::converterEncode(text));
    EXPECT_EQ(Big5::decode(bytes), text);
    QByteArray into(2 * text.size(), Qt::Uninitialized);
    const char *end = Big5::encodeTo(text, into.data());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(QByteArrayView(into.constData(), end - into.constData()), bytes);
}

TEST(Big5Tables, TextsTheTablesCannotAnswerGoToTheConverterWhole)
{
    // A lone surrogate, a character outside the code page, and bytes that start no pair.
    for (const QString &text : {QStringLiteral("中") + QChar(0xD800) + QStringLiteral("文"), QString::fromUtf8("中\u0E01文"),
                                QString::fromUtf8("中😀")}) {
        char out[16];
        EXPECT_EQ(Big5::encodeTo(text, out), nullptr);
        EXPECT_EQ(Big5::encode(text), Big5::converterEncode(text));
        EXPECT_EQ(Big5::length(text), Big5::converterEncode(text).size());
    }
    for (const QByteArray &bytes : {QByteArray("\xA4\xA4\x80\xA4\xA4"), QByteArray("\xA4\xA4\xFF"), QByteArray("\xA4")})
        EXPECT_EQ(Big5::decode(bytes), Big5::converterDecode(bytes));
    EXPECT_TRUE(Big5::decode(QByteArray()).isNull());
    EXPECT_TRUE(Big5::encode(QString()).isNull());
}

// The conversions take runs of characters and pairs several at a time: texts that mix ASCII, line breaks,
// pairs, bytes that start no pair and characters outside the code page at every offset must come out as the
// converter has them.
TEST(Big5Tables, MixedTextsAgreeWithTheConverterAtEveryOffset)
{
    const QString pieces[] = {QStringLiteral("A"), QStringLiteral("z9"), QStringLiteral(" "), QStringLiteral("\r\n"),
                              QStringLiteral("\n"), QString::fromUtf8("中"), QString::fromUtf8("測試項目"),
                              QString::fromUtf8("€"), QString::fromUtf8("\u0E01"), QString(QChar(0xD800)),
                              QString::fromUtf8("😀"), QString::fromUtf8("許功蓋")};
    const QByteArray bytePieces[] = {"A", "\r\n", "\xA4\xA4", "\xB4\xFA\xB8\xD5", "\xA5\x5C", "\x80",
                                     "\xFF", "\xA4\x0A", "\xC8\xA4", "\xF9\xFE", "xyz"};
    std::mt19937 random(950);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        QByteArray bytes;
        const int n = int(random() % 24);
        for (int i = 0; i < n; ++i) {
            text += pieces[random() % std::size(pieces)];
            bytes += bytePieces[random() % std::size(bytePieces)];
        }
        ASSERT_EQ(Big5::encode(text), Big5::converterEncode(text)) << qPrintable(text);
        ASSERT_EQ(Big5::decode(bytes), Big5::converterDecode(bytes)) << bytes.toHex().constData();
        QByteArray out(2 * text.size() + 1, Qt::Uninitialized);
        const char *end = Big5::encodeTo(text, out.data());
        const bool mapped = Big5::canEncode(text);
        ASSERT_EQ(end != nullptr, mapped) << qPrintable(text);
        if (end)
            ASSERT_EQ(QByteArrayView(out.constData(), end - out.constData()), Big5::converterEncode(text));
        const bool oneLine = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
        ASSERT_EQ(Big5::encodeLineTo(text, out.data()) != nullptr, mapped && oneLine) << qPrintable(text);
    }
}

} // namespace
