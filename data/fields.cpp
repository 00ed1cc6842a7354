/*
 * Turns values into the one form a field's type stores, and back into text, numbers and dates. A
 * write goes through SetAsVariant to Converted, which sends text meant for a non-text type to
 * Parsed, and the result is handed to the dataset. A read fetches the value from the dataset
 * through Value and converts it on the way out, so the field itself holds no value. Name, type and
 * kind cannot change while the dataset is open. The field definitions keep the columns in source
 * order and make fields that join the same dataset.
 */
#include "fields.h"
#include "dataset.h"
#include "textforms.h"

#include <frame/big5.h>

#include <cmath>
#include <limits>

// Large integers count too. Converted stores all four types as qint64, which is why AsInteger and
// AsFloat read them without going through text.
bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint;
}

bool IsFloatType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD;
}

// The names end up in conversion messages, such as "'abc' is not a valid small integer value". The
// switch has no default, so a compiler can warn when the enumeration gains a value that is not
// named here.
QString FieldTypeName(TFieldType t)
{
    switch (t) {
    case ftString: return QStringLiteral("string");
    case ftSmallint: return QStringLiteral("small integer");
    case ftInteger: return QStringLiteral("integer");
    case ftWord: return QStringLiteral("word");
    case ftLargeint: return QStringLiteral("large integer");
    case ftFloat: return QStringLiteral("float");
    case ftCurrency: return QStringLiteral("currency");
    case ftBCD: return QStringLiteral("BCD");
    case ftBoolean: return QStringLiteral("Boolean");
    case ftDate: return QStringLiteral("date");
    case ftTime: return QStringLiteral("time");
    case ftDateTime: return QStringLiteral("date and time");
    case ftBytes: return QStringLiteral("bytes");
    case ftBlob: return QStringLiteral("blob");
    case ftUnknown: break;
    }
    return QStringLiteral("unknown");
}

namespace {

// The default branch serves ftLargeint with the full qint64 range. Comparing a qint64 with those
// limits can never fail, so Converted has to catch overflow before it casts to qint64.
void integerRange(TFieldType t, qint64 &lo, qint64 &hi)
{
    switch (t) {
    case ftSmallint: lo = -32768; hi = 32767; break;
    case ftWord: lo = 0; hi = 65535; break;
    case ftInteger: lo = std::numeric_limits<qint32>::min(); hi = std::numeric_limits<qint32>::max(); break;
    default: lo = std::numeric_limits<qint64>::min(); hi = std::numeric_limits<qint64>::max(); break;
    }
}

// Points at the value inside the variant without converting or copying it, or gives null when the
// variant holds another type. The caller must pass the T that belongs to id, and may use the
// pointer only while v lives unchanged.
template <typename T>
const T *typed(const QVariant &v, QMetaType::Type id)
{
    return v.metaType().id() == id ? static_cast<const T *>(v.constData()) : nullptr;
}

// A variant keeps the exact C++ type it was made from, so each width and sign has to be listed.
// Bool is not among them, so an integer or float field refuses true and false.
bool isIntegerVariant(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The variant in its text form, for a string field given a value of another type.
QString textOf(const QVariant &v)
{
    const int id = v.metaType().id();
    // Unsigned 64-bit values take their own path: 18446744073709551615 does not fit qint64 and
    // would come out negative.
    if (isIntegerVariant(id))
        return id == QMetaType::ULongLong || id == QMetaType::ULong ? QString::number(v.toULongLong())
                                                                      : DataText::FormatInteger(v.toLongLong());
    switch (id) {
    case QMetaType::Double: case QMetaType::Float: return DataText::FormatFloat(v.toDouble());
    case QMetaType::Bool: return DataText::FormatBoolean(v.toBool());
    case QMetaType::QDate: return DataText::FormatDate(v.toDate());
    case QMetaType::QTime: return DataText::FormatTime(v.toTime());
    case QMetaType::QDateTime: return DataText::FormatDateTime(v.toDateTime());
    case QMetaType::QByteArray: return Big5::decode(v.toByteArray());
    default: return v.toString();
    }
}

} // namespace

TField::TField(QObject *owner, TFieldType dataType) : QObject(owner), FDataType(dataType) {}

// Leaves the dataset's field list before the object goes, so that the list does not keep a pointer
// to a freed field.
TField::~TField()
{
    if (FDataSet)
        FDataSet->RemoveField(this);
}

// Null only leaves the current dataset, and passing the same dataset again does nothing, even when
// it is open. The test here covers the dataset being left; the one being joined is handled in
// AddField. FDataSet is not assigned here: that is up to TDataSet, which is a friend.
void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    if (FDataSet) {
        if (FDataSet->Active())
            throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
        FDataSet->RemoveField(this);
    }
    if (dataSet)
        dataSet->AddField(this);
}

void TField::SetFieldName(const QString &name)
{
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FFieldName = name;
}

// The readers choose their branch by FDataType, so a change while values are stored would read
// them in the wrong form.
void TField::SetDataType(TFieldType t)
{
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FDataType = t;
}

void TField::SetFieldKind(TFieldKind k)
{
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FFieldKind = k;
}

// SetLookupDataSet takes nothing but a TDataSet, so the cast back from QObject holds. The QPointer
// turns null when the lookup dataset is destroyed, so callers must expect null even after setting
// one.
TDataSet *TField::LookupDataSet() const
{
    return static_cast<TDataSet *>(FLookupDataSet.data());
}

void TField::SetLookupDataSet(TDataSet *dataSet)
{
    FLookupDataSet = dataSet;
}

// Searches the list at each call, so the answer follows any reordering. The list holds non-const
// pointers, hence the const_cast.
int TField::Index() const
{
    return FDataSet ? int(FDataSet->FieldList().indexOf(const_cast<TField *>(this))) : -1;
}

// Returns a reference, so a field without a dataset needs a null variant that outlives the call;
// the static one serves all such fields.
const QVariant &TField::Value() const
{
    static const QVariant null;
    return FDataSet ? FDataSet->FieldValue(this) : null;
}

// Each branch first formats by the field's type, not by what the variant happens to hold. The
// typed lookups read the expected storage form in place, and the conversions after them serve a
// variant of another type.
QString TField::AsString() const
{
    const QVariant &v = Value();
    if (!v.isValid())
        return QString();
    switch (FDataType) {
    case ftString:
        if (auto *s = typed<QString>(v, QMetaType::QString))
            return *s;
        return textOf(v);
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint:
        if (auto *i = typed<qint64>(v, QMetaType::LongLong))
            return DataText::FormatInteger(*i);
        return DataText::FormatInteger(v.toLongLong());
    case ftFloat: case ftCurrency: case ftBCD:
        if (auto *d = typed<double>(v, QMetaType::Double))
            return DataText::FormatFloat(*d);
        return DataText::FormatFloat(v.toDouble());
    case ftBoolean:
        return DataText::FormatBoolean(v.toBool());
    case ftDate:
        if (auto *d = typed<QDate>(v, QMetaType::QDate))
            return DataText::FormatDate(*d);
        return DataText::FormatDate(v.toDate());
    case ftTime:
        return DataText::FormatTime(v.toTime());
    case ftDateTime:
        return DataText::FormatDateTime(v.toDateTime());
    case ftBytes: case ftBlob:
        return Big5::decode(v.toByteArray());
    case ftUnknown:
        break;
    }
    return v.toString();
}

// Null reads as 0, so only IsNull tells the two apart. Types other than the integer ones go
// through their text form, float fields included: a string field holding "42" gives 42, and text
// that ParseInteger refuses raises an error.
qint64 TField::AsInteger() const
{
    const QVariant &v = Value();
    if (!v.isValid())
        return 0;
    if (IsIntegerType(FDataType))
        return v.toLongLong();
    qint64 r = 0;
    if (!DataText::ParseInteger(AsString(), r))
        ConvertFailed(AsString(), QStringLiteral("integer"));
    return r;
}

// Integer fields are widened directly. Other types, dates and Booleans among them, must have a
// text form that ParseFloat accepts.
double TField::AsFloat() const
{
    const QVariant &v = Value();
    if (!v.isValid())
        return 0;
    if (IsFloatType(FDataType) || IsIntegerType(FDataType))
        return v.toDouble();
    double r = 0;
    if (!DataText::ParseFloat(AsString(), r))
        ConvertFailed(AsString(), QStringLiteral("float"));
    return r;
}

// Only a Boolean field is read directly. An integer field goes through its text, so what counts as
// true there is decided by ParseBoolean.
bool TField::AsBoolean() const
{
    const QVariant &v = Value();
    if (!v.isValid())
        return false;
    if (FDataType == ftBoolean)
        return v.toBool();
    bool r = false;
    if (!DataText::ParseBoolean(AsString(), r))
        ConvertFailed(AsString(), QStringLiteral("Boolean"));
    return r;
}

QDateTime TField::AsDateTime() const
{
    const QVariant &v = Value();
    if (!v.isValid())
        return QDateTime();
    // A date becomes the first moment of its day, which is not 00:00 where a clock change skips
    // midnight. A time is placed on the fixed day 30 December 1899, so 14:30 gives that day at
    // 14:30, and two time fields can be compared.
    switch (FDataType) {
    case ftDate: return v.toDate().startOfDay();
    case ftTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    case ftDateTime: return v.toDateTime();
    default: break;
    }
    QDateTime r;
    if (!DataText::ParseDateTime(AsString(), r))
        ConvertFailed(AsString(), QStringLiteral("date and time"));
    return r;
}

// Never returns, and the readers and Parsed rely on that: their result variable is meaningless
// after a failed parse. All three texts go into one arg call, so a "%2" inside the user's text is
// not taken for a placeholder.
void TField::ConvertFailed(const QString &text, const QString &what) const
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, what, DisplayName()));
}

// Works together with Converted without looping: text comes back to Converted only for string,
// bytes and blob fields, which Converted handles itself, and an integer comes back as a qint64.
// Blank text means null for numbers, Booleans, dates and times, but a string field keeps its
// spaces.
QVariant TField::Parsed(const QString &text) const
{
    switch (FDataType) {
    case ftString:
        return Converted(QVariant(text));
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: {
        if (text.trimmed().isEmpty())
            return QVariant();
        qint64 v = 0;
        if (!DataText::ParseInteger(text, v)) {
            // For "1e19" the float test finds a whole number of at least 9.2e18, so the message
            // calls it an invalid value without calling it a malformed integer. "1.5" fails the
            // floor comparison and "abc" fails to parse, so both go on to ConvertFailed.
            double d = 0;
            // A whole number written with a point or an exponent is still out of its range, not garbage.
            if (DataText::ParseFloat(text, d) && d == std::floor(d) && std::abs(d) >= 9.2e18)
                throw EConvertError(QStringLiteral("%1 is not a valid value for field '%2'").arg(text.trimmed(), DisplayName()));
            ConvertFailed(text, FieldTypeName(FDataType));
        }
        // Goes back through Converted for the range check: "40000" parses well as a qint64, but a
        // small integer field then refuses it, as its limit is 32767.
        return Converted(QVariant(v));
    }
    case ftFloat: case ftCurrency: case ftBCD: {
        if (text.trimmed().isEmpty())
            return QVariant();
        double v = 0;
        if (!DataText::ParseFloat(text, v))
            ConvertFailed(text, FieldTypeName(FDataType));
        return QVariant(v);
    }
    case ftBoolean: {
        if (text.trimmed().isEmpty())
            return QVariant();
        bool v = false;
        if (!DataText::ParseBoolean(text, v))
            ConvertFailed(text, FieldTypeName(FDataType));
        return QVariant(v);
    }
    case ftDate: {
        if (text.trimmed().isEmpty())
            return QVariant();
        QDate v;
        if (!DataText::ParseDate(text, v))
            ConvertFailed(text, FieldTypeName(FDataType));
        return QVariant(v);
    }
    case ftTime: {
        if (text.trimmed().isEmpty())
            return QVariant();
        QTime v;
        if (!DataText::ParseTime(text, v))
            ConvertFailed(text, FieldTypeName(FDataType));
        return QVariant(v);
    }
    case ftDateTime: {
        if (text.trimmed().isEmpty())
            return QVariant();
        QDateTime v;
        if (!DataText::ParseDateTime(text, v))
            ConvertFailed(text, FieldTypeName(FDataType));
        return QVariant(v);
    }
    case ftBytes: case ftBlob:
        return Converted(QVariant(text));
    case ftUnknown:
        break;
    }
    return QVariant(text);
}

// An invalid variant is the one form of null that is stored, because IsNull tests nothing but
// isValid. A variant of a known type that reports itself null is therefore reduced to it here.
QVariant TField::Converted(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int id = value.metaType().id();
    if (id == QMetaType::QString && FDataType != ftString && FDataType != ftBytes && FDataType != ftBlob)
        return Parsed(value.toString());
    switch (FDataType) {
    case ftString: {
        QString s = id == QMetaType::QString ? value.toString() : textOf(value);
        // A NUL ends the text at every server and in every C interface on the way.
        if (s.contains(QChar(0)))
            throw EConvertError(QStringLiteral("Field '%1' cannot hold the character NUL").arg(DisplayName()));
        // The cheap test on the number of characters spares most strings the byte count. With a
        // size of 10, five characters take 10 bytes at most and pass at once; six could take 12,
        // so they are measured, and six ASCII letters still fit with 6 bytes.
        if (FSize > 0 && s.size() * 2 > FSize && Big5::length(s) > FSize)   // no character takes more than 2 bytes
            throw EConvertError(QStringLiteral("'%1' is too long for field '%2' (%3 bytes at most)")
                                    .arg(s, DisplayName()).arg(FSize));
        return QVariant(s);
    }
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: {
        qint64 lo, hi;
        integerRange(FDataType, lo, hi);
        qint64 v = 0;
        bool inRange = true;
        // Compared as unsigned before the cast: 9223372036854775808 would turn into the lowest
        // qint64 and pass the range check of a large integer field.
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
            const quint64 u = value.toULongLong();
            inRange = u <= quint64(hi);
            v = qint64(u);
        } else if (isIntegerVariant(id)) {
            v = value.toLongLong();
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            // Nothing is rounded: 3.0 is stored as 3, while 2.5, infinity and NaN raise an error.
            const double d = value.toDouble();
            if (!std::isfinite(d) || d != std::floor(d))
                throw EConvertError(QStringLiteral("%1 is not a valid %2 value for field '%3'")
                                        .arg(DataText::FormatFloat(d), FieldTypeName(FDataType), DisplayName()));
            // The upper bound is exclusive because this constant, as a double, is 2^63, one more
            // than the largest qint64. Casting a double outside the range is undefined in C++, so
            // v stays 0 and inRange carries the refusal.
            inRange = d >= -9.2233720368547758e18 && d < 9.2233720368547758e18;
            v = inRange ? qint64(d) : 0;
        } else {
            throw EConvertError(QStringLiteral("Field '%1' cannot take a value of type %2")
                                    .arg(DisplayName(), QString::fromLatin1(value.typeName())));
        }
        // The message is built from value, since v may be 0 or a wrapped number when inRange is
        // false. For example, 70000 given to a word field is reported with the range 0 to 65535.
        if (!inRange || v < lo || v > hi)
            throw EConvertError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                    .arg(isIntegerVariant(id) ? textOf(value) : DataText::FormatFloat(value.toDouble()),
                                         DisplayName(), DataText::FormatInteger(lo), DataText::FormatInteger(hi)));
        return QVariant(v);
    }
    case ftFloat: case ftCurrency: case ftBCD: {
        if (!isIntegerVariant(id) && id != QMetaType::Double && id != QMetaType::Float)
            throw EConvertError(QStringLiteral("Field '%1' cannot take a value of type %2")
                                    .arg(DisplayName(), QString::fromLatin1(value.typeName())));
        // Integers are widened to double here, so those beyond 2^53 may lose their last digits.
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throw EConvertError(QStringLiteral("Field '%1' cannot hold an infinite or undefined number").arg(DisplayName()));
        return QVariant(d);
    }
    // Of the integers only 0 and 1 are taken; 2 leaves the switch and ends in the error below it.
    case ftBoolean:
        if (id == QMetaType::Bool)
            return value;
        if (isIntegerVariant(id) && (value.toLongLong() == 0 || value.toLongLong() == 1))
            return QVariant(value.toLongLong() == 1);
        break;
    case ftDate:
        if (id == QMetaType::QDate && value.toDate().isValid())
            return value;
        // The time of day is dropped: 1 May at 14:30 is stored as 1 May. The time branch below
        // does the reverse and drops the date.
        if (id == QMetaType::QDateTime && value.toDateTime().isValid())
            return QVariant(value.toDateTime().date());
        break;
    case ftTime:
        if (id == QMetaType::QTime && value.toTime().isValid())
            return value;
        if (id == QMetaType::QDateTime && value.toDateTime().isValid())
            return QVariant(value.toDateTime().time());
        break;
    case ftDateTime:
        if (id == QMetaType::QDateTime && value.toDateTime().isValid())
            return value;
        if (id == QMetaType::QDate && value.toDate().isValid())
            return QVariant(value.toDate().startOfDay());
        break;
    case ftBytes: case ftBlob:
        if (id == QMetaType::QByteArray)
            return value;
        // Text is stored as its Big5 bytes, the same encoding AsString uses to turn them back into
        // text.
        if (id == QMetaType::QString)
            return QVariant(Big5::encode(value.toString()));
        break;
    case ftUnknown:
        return value;
    }
    // Reached by Boolean, date, time, date-time and bytes fields whose branch found no fitting
    // type, and also by invalid dates and times, since those fail the isValid tests.
    throw EConvertError(QStringLiteral("Field '%1' cannot take a value of type %2")
                            .arg(DisplayName(), QString::fromLatin1(value.typeName())));
}

void TField::SetAsString(const QString &text)
{
    SetAsVariant(QVariant(text));
}

// Converted runs before the dataset is called, so a refused value leaves the record as it was. A
// field outside a dataset has nowhere to keep a value and raises an error.
void TField::SetAsVariant(const QVariant &value)
{
    if (!FDataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    FDataSet->SetFieldValue(this, Converted(value));
}

void TField::FocusControl()
{
    if (FDataSet)
        FDataSet->DataEvent(deFocusControl, this);
}

// The name has to be set before the field joins: once it belongs to an open dataset, SetFieldName
// raises an error. Without a dataset the field is returned unattached.
TField *TFieldDef::CreateField(QObject *owner) const
{
    auto *f = new TField(owner, FField.DataType);
    f->SetFieldName(FField.Name);
    f->SetSize(FField.Size);
    f->SetRequired(FField.Required);
    f->SetReadOnly(FField.ReadOnly);
    if (TDataSet *ds = FOwner->DataSet()) {
        // Joining can fail. A field without an owner would then be lost, so it is deleted here;
        // one with an owner is left for that owner to free.
        try {
            f->SetDataSet(ds);
        } catch (...) {
            if (!owner)
                delete f;
            throw;
        }
    }
    return f;
}

// A linear search in record order, so the first of two columns with the same name wins.
int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The pointer stays good until Assign or Clear replaces the definitions; the same goes for the
// reference that Find returns.
const TFieldDef *TFieldDefs::FindDef(const QString &name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : FItems[size_t(i)].get();
}

const TFieldDef &TFieldDefs::Find(const QString &name) const
{
    if (const TFieldDef *d = FindDef(name))
        return *d;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

// Replaces the whole list and numbers the columns by position from 0. Each definition keeps a
// pointer to this list, through which CreateField finds the dataset.
void TFieldDefs::Assign(const QList<TProviderField> &fields)
{
    FItems.clear();
    for (int i = 0; i < fields.size(); ++i)
        FItems.push_back(std::make_unique<TFieldDef>(this, fields[i], i));
}
