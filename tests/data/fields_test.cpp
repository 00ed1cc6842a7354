// The text writer of fields and the one text form of each type: what is typed is stored exactly or refused
// with the field's name, never wrapped, truncated or half stored.
#include "datafixtures.h"

#include <data/textforms.h>

#include <gtest/gtest.h>

namespace {

// One column of every type the framework groups, on a one-record table being edited.
QList<TProviderField> AllTypes()
{
    // There are fourteen columns, and the row built in TypedTable must have as many values. S is
    // limited to 4, which the string rows below measure in Big5 bytes.
    return {
        {QStringLiteral("S"), ftString, 4, false, true, false},
        {QStringLiteral("SI"), ftSmallint}, {QStringLiteral("I"), ftInteger}, {QStringLiteral("W"), ftWord},
        {QStringLiteral("LI"), ftLargeint}, {QStringLiteral("F"), ftFloat}, {QStringLiteral("C"), ftCurrency},
        {QStringLiteral("BCD"), ftBCD}, {QStringLiteral("B"), ftBoolean}, {QStringLiteral("D"), ftDate},
        {QStringLiteral("T"), ftTime}, {QStringLiteral("DT"), ftDateTime}, {QStringLiteral("BY"), ftBytes},
        {QStringLiteral("BL"), ftBlob},
    };
}

// Holds one row of empty values, already open and in edit state, so a test can write to a field
// straight away.
struct TypedTable {
    TypedTable() : provider(AllTypes(), {TProviderRow(14)})
    {
        provider.SetFields(AllTypes());
        ds.SetProvider(&provider);
        ds.Open();
        ds.Edit();
    }
    // Declared before the dataset that points to it, so it is destroyed after it.
    TMemoryProvider provider;
    TClientDataSet ds;
};

} // namespace

struct TextRow {
    const char *name;
    const char *field;
    const char *text;     // UTF-8
    const char *stored;   // AsString afterwards; nullptr: refused
};

// Runs one case for each TextRow; the row's stored text decides whether it expects a value or a
// refusal.
class FieldText : public testing::TestWithParam<TextRow> {};

TEST_P(FieldText, WriterStoresTheValueOrRefusesNamingTheField)
{
    const TextRow &r = GetParam();
    TypedTable t;
    TField *f = t.ds.FieldByName(QString::fromLatin1(r.field));
    // The label differs from the column name, so the check on the message shows that it uses the
    // display name.
    f->SetDisplayLabel(QStringLiteral("欄位") + f->FieldName());
    if (r.stored) {
        f->SetText(QString::fromUtf8(r.text));
        EXPECT_EQ(f->AsString(), QString::fromUtf8(r.stored));
        // What AsString gives reads back as the same value: one text form both ways.
        const QVariant v = f->AsVariant();
        // Writes the field's own text back and expects an equal value, so the text form loses
        // nothing.
        f->SetText(f->AsString());
        EXPECT_EQ(f->AsVariant(), v);
        return;
    }
    // A value is there first, so a refusal that stored anything would show.
    switch (f->DataType()) {
    // Each starting text must be valid for its type, or the test would fail before reaching the
    // refusal; "old" fits the 4 bytes of S.
    case ftString: f->SetText(QStringLiteral("old")); break;
    case ftDate: f->SetText(QStringLiteral("2020/01/01")); break;
    case ftTime: f->SetText(QStringLiteral("10:00")); break;
    case ftDateTime: f->SetText(QStringLiteral("2020/01/01 10:00")); break;
    case ftBoolean: f->SetText(QStringLiteral("True")); break;
    // The numeric types accept this.
    default: f->SetText(QStringLiteral("1")); break;
    }
    const QString before = f->AsString();
    try {
        f->SetText(QString::fromUtf8(r.text));
        ADD_FAILURE() << "stored " << f->AsString().toStdString();
    } catch (EConvertError &e) {
        // Only EConvertError is expected; an exception of another type goes uncaught here and
        // fails the test.
        EXPECT_TRUE(e.Message().contains(f->DisplayName())) << e.Message().toStdString();
    }
    // The earlier value is still there, so a refused text neither clears the field nor stores part
    // of itself.
    EXPECT_EQ(f->AsString(), before);
}

// The third text is typed and the fourth is the form it comes back in. Blanks around a number and
// a plus sign are dropped, 1e6 is written out as 1000000, 2026/2/3 is padded to 2026/02/03, and a
// time without seconds gains :00. Limits come in pairs where possible: -2147483648 is stored,
// -2147483649 refused. Both characters of the last row end in the byte 0x5C in Big5, the code of
// the backslash, so they would show a byte taken for an escape.
INSTANTIATE_TEST_SUITE_P(Types, FieldText, testing::Values(
    TextRow{"intPlain", "I", "42", "42"},
    TextRow{"intBlanksAndSigns", "I", " -7 ", "-7"},
    TextRow{"intPlusSign", "I", "+5", "5"},
    TextRow{"intLetters", "I", "12a", nullptr},
    TextRow{"intJustAbove", "I", "2147483648", nullptr},           // would wrap to a negative number
    TextRow{"intJustBelow", "I", "-2147483649", nullptr},
    TextRow{"intLimit", "I", "-2147483648", "-2147483648"},
    TextRow{"intFraction", "I", "1.5", nullptr},
    TextRow{"intExponent", "I", "1e3", nullptr},
    TextRow{"intHex", "I", "0x10", nullptr},
    TextRow{"intFullWidth", "I", "１２", nullptr},
    TextRow{"intTwoSigns", "I", "+-1", nullptr},
    TextRow{"intEmptyIsNull", "I", "", ""},
    TextRow{"smallAbove", "SI", "32768", nullptr},
    TextRow{"smallLimit", "SI", "-32768", "-32768"},
    TextRow{"wordNegative", "W", "-1", nullptr},
    TextRow{"wordLimit", "W", "65535", "65535"},
    TextRow{"largeLimit", "LI", "9223372036854775807", "9223372036854775807"},
    TextRow{"largeAbove", "LI", "9223372036854775808", nullptr},
    TextRow{"floatPoint", "F", "0.1", "0.1"},
    TextRow{"floatNoExponentForm", "F", "1e6", "1000000"},
    TextRow{"floatLong", "F", "123456789.125", "123456789.125"},
    TextRow{"floatNegativeZero", "F", "-0", "0"},
    TextRow{"floatComma", "F", "1,5", nullptr},
    TextRow{"floatNaN", "F", "nan", nullptr},
    TextRow{"floatInfinite", "F", "1e400", nullptr},
    TextRow{"currency", "C", "12.50", "12.5"},
    TextRow{"dateTaiwanShort", "D", "2026/02/28", "2026/02/28"},
    TextRow{"dateOneDigits", "D", "2026/2/3", "2026/02/03"},
    TextRow{"dateLeapDay", "D", "2024/02/29", "2024/02/29"},
    TextRow{"dateNoLeapDay", "D", "2023/02/29", nullptr},
    TextRow{"dateFeb30", "D", "2026/02/30", nullptr},
    TextRow{"dateMonth13", "D", "2026/13/01", nullptr},
    TextRow{"dateDashes", "D", "2026-02-28", nullptr},
    TextRow{"dateYearZero", "D", "0/01/01", nullptr},
    TextRow{"dateTrailing", "D", "2026/02/28x", nullptr},
    TextRow{"timeShort", "T", "13:05", "13:05:00"},
    TextRow{"timeHour24", "T", "24:00", nullptr},
    TextRow{"timeMinute60", "T", "13:60", nullptr},
    TextRow{"dateTime", "DT", "2026/02/28 13:05:09", "2026/02/28 13:05:09"},
    TextRow{"dateTimeDateOnly", "DT", "2026/02/28", "2026/02/28 00:00:00"},
    TextRow{"dateTimeBadTime", "DT", "2026/02/28 25:00", nullptr},
    TextRow{"boolTrue", "B", "true", "True"},
    TextRow{"boolNo", "B", "N", "False"},
    TextRow{"boolOther", "B", "maybe", nullptr},
    TextRow{"stringAtSize", "S", "abcd", "abcd"},
    TextRow{"stringChineseAtSize", "S", "測試", "測試"},            // 4 Big5 bytes
    TextRow{"stringChineseOverSize", "S", "測試a", nullptr},        // 5 bytes: not cut to fit
    TextRow{"stringOverSize", "S", "abcde", nullptr},
    TextRow{"bytesAsBig5", "BL", "許功", "許功"}),
    [](const auto &i) { return std::string(i.param.name); });

TEST(FieldText, StringFieldRefusesNul)
{
    TypedTable t;
    TField *f = t.ds.FieldByName(QStringLiteral("S"));
    // Three characters fit the size of 4, so the refusal is due to the NUL and not to the length.
    EXPECT_THROW(f->SetText(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), EConvertError);
    EXPECT_TRUE(f->IsNull());
}

// Values written as variants go through the same checks as text.
TEST(FieldVariant, ValuesOfOtherTypesAreCheckedLikeText)
{
    TypedTable t;
    TField *i = t.ds.FieldByName(QStringLiteral("I"));
    // A double without a fraction is accepted and kept as a 64-bit integer, not as a double.
    i->SetAsVariant(QVariant(3.0));
    EXPECT_EQ(i->AsVariant().metaType().id(), QMetaType::LongLong);
    EXPECT_THROW(i->SetAsVariant(QVariant(2.5)), EConvertError);
    // 2 to the power of 40 is 1099511627776, far above the 32-bit limit of 2147483647.
    EXPECT_THROW(i->SetAsVariant(QVariant(qint64(1) << 40)), EConvertError);
    // This is 18446744073709551615; converted to a signed number without a check, it would pass as
    // -1.
    EXPECT_THROW(i->SetAsVariant(QVariant(quint64(-1))), EConvertError);
    EXPECT_THROW(i->SetAsVariant(QVariant(QDate(2026, 1, 1))), EConvertError);
    // None of the four refused values has replaced the 3 stored first.
    EXPECT_EQ(i->AsInteger(), 3);
    TField *s = t.ds.FieldByName(QStringLiteral("S"));
    // A string field takes a number as its text.
    s->SetAsVariant(QVariant(12));
    EXPECT_EQ(s->AsString(), QStringLiteral("12"));
    TField *f = t.ds.FieldByName(QStringLiteral("F"));
    // Infinity has no text form that could be read back, just as "nan" and 1e400 are refused as
    // text.
    EXPECT_THROW(f->SetAsFloat(std::numeric_limits<double>::infinity()), EConvertError);
    TField *d = t.ds.FieldByName(QStringLiteral("D"));
    // A date field keeps the day and drops the 13:00.
    d->SetAsDateTime(QDateTime(QDate(2026, 2, 28), QTime(13, 0)));
    EXPECT_EQ(d->AsString(), QStringLiteral("2026/02/28"));
    // A cleared field reads as null, as empty text and as an invalid date and time, without
    // throwing.
    d->Clear();
    EXPECT_TRUE(d->IsNull());
    EXPECT_EQ(d->AsString(), QString());
    EXPECT_FALSE(d->AsDateTime().isValid());
}

TEST(FieldVariant, ValidateSeesTheNewValueAndARefusalRestoresTheOld)
{
    TEmpTable t(1);
    t.ds.Open();
    TField *age = t.F("AGE");
    // The handler reads the new value through the field itself, so the value must be in place
    // before the handler runs and be taken back if it throws.
    age->OnValidate = [](TField *f) {
        if (f->AsInteger() > 150)
            throw EDatabaseError(QStringLiteral("too old"));
    };
    int changes = 0;
    age->OnChange = [&](TField *) { ++changes; };
    t.ds.Edit();
    EXPECT_THROW(age->SetAsInteger(200), EDatabaseError);
    // Inside the handler the field read 200; after the exception it is 21 again, the age of
    // employee 1. OnChange has not run and the record does not count as modified.
    EXPECT_EQ(age->AsInteger(), 21);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(t.ds.Modified());
    // 99 passes the check, so OnChange runs once and the record is now modified.
    age->SetAsInteger(99);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(t.ds.Modified());
}

TEST(FieldNames, DisplayNameAndOrigin)
{
    // This field has neither an owner nor a dataset; its names and settings work without one, and
    // its value reads as null and empty text.
    TField f(nullptr, ftString);
    f.SetFieldName(QStringLiteral("NAME"));
    // Until a label is set, the field name serves as the display name.
    EXPECT_EQ(f.DisplayName(), QStringLiteral("NAME"));
    f.SetDisplayLabel(QStringLiteral("姓名"));
    EXPECT_EQ(f.DisplayName(), QStringLiteral("姓名"));
    f.SetOrigin(QStringLiteral("EMP.NAME"));
    f.SetEditMask(QStringLiteral("!999;0;_"));
    EXPECT_EQ(f.Origin(), QStringLiteral("EMP.NAME"));
    EXPECT_EQ(f.EditMask(), QStringLiteral("!999;0;_"));
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsString(), QString());
}
