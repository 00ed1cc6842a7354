#include <common/printers.h>
#include <frame/big5.h>

#include <gtest/gtest.h>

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

} // namespace
