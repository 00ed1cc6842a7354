#pragma once
// Fields and field definitions: one column of a dataset's current record, read and written by type, and the
// description of a column from which a field is made.

#include "provider.h"

#include <frame/exceptions.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;


// Errors of the data framework: a missing field, a dataset in the wrong state, a value a field cannot take.
KDX_DECLARE_EXCEPTION(EDatabaseError, Exception);

enum TFieldKind { fkData, fkCalculated, fkLookup };

using TFieldNotifyEvent = std::function<void(TField *Sender)>;

// Which text form a type's values take; the query builder groups fields the same way.
bool IsIntegerType(TFieldType t);   // small integer, integer, word
bool IsFloatType(TFieldType t);     // float, currency, BCD
QString FieldTypeName(TFieldType t);

// One column of the current record. The value lives in the dataset's record; the field reads and writes it
// through the dataset, so a field of a closed dataset reads null.
class TField : public QObject
{
    Q_OBJECT
public:
    // The owner frees the field (a form, the dataset, or none); the dataset is set apart with SetDataSet.
    explicit TField(QObject *owner = nullptr, TFieldType dataType = ftString);
    ~TField() override;

    TDataSet *DataSet() const { return FDataSet; }
    // Joins dataset's fields (leaving another's); only while that dataset is closed, unless the field is bound
    // at once to a definition of the open dataset.
    void SetDataSet(TDataSet *dataSet);

    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name);
    const QString &DisplayLabel() const { return FDisplayLabel; }
    void SetDisplayLabel(const QString &label) { FDisplayLabel = label; }
    // The label when one is set, else the field name: what messages and required-field checks show.
    QString DisplayName() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    const QString &Origin() const { return FOrigin; }
    void SetOrigin(const QString &origin) { FOrigin = origin; }
    const QString &EditMask() const { return FEditMask; }
    void SetEditMask(const QString &mask) { FEditMask = mask; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType t);
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind k);
    bool IsDataField() const { return FFieldKind == fkData; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    // Byte size of a string field in Big5 (0: unbounded).
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    // Position in the dataset's Fields.
    int Index() const;
    // Column of the record the field reads (0-based), -1 for a calculated or lookup field or an unbound one.
    int FieldNo() const { return FFieldNo; }

    // Lookup fields: the value of LookupResultField of the first record of LookupDataSet whose LookupKeyFields
    // equal this dataset's KeyFields (names separated by ";").
    TDataSet *LookupDataSet() const;
    void SetLookupDataSet(TDataSet *dataSet);
    QString KeyFields, LookupKeyFields, LookupResultField;

    bool IsNull() const { return !Value().isValid(); }
    void Clear() { SetAsVariant(QVariant()); }
    // The stored value: QString, qint64, double, bool, QDate, QTime, QDateTime or QByteArray; invalid for null.
    const QVariant &Value() const;
    QVariant AsVariant() const { return Value(); }
    // Converts to the field's type; a value the type cannot hold raises EConvertError and stores nothing.
    void SetAsVariant(const QVariant &value);
    // The value in its one text form (textforms.h); empty for null.
    QString AsString() const;
    // The text writer: parses by type; empty text clears a non-string field, unparseable text raises.
    void SetAsString(const QString &text);
    QString Text() const { return AsString(); }
    void SetText(const QString &text) { SetAsString(text); }
    qint64 AsInteger() const;
    void SetAsInteger(qint64 value) { SetAsVariant(QVariant(value)); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetAsVariant(QVariant(value)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetAsVariant(QVariant(value)); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value) { SetAsVariant(QVariant(value)); }

    // Asks the dataset's links for the control that shows this field to take the focus.
    void FocusControl();

    // Raised before a new value is stored (raising refuses it) and after it is stored.
    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;

    // The value as the field's type stores it, or an EConvertError naming the field.
    QVariant Converted(const QVariant &value) const;
    QVariant Parsed(const QString &text) const;

private:
    friend class TDataSet;
    [[noreturn]] void ConvertFailed(const QString &text, const QString &what) const;

    TDataSet *FDataSet = nullptr;
    QPointer<QObject> FLookupDataSet;   // a TDataSet; QObject so this header needs only its name
    QString FFieldName, FDisplayLabel, FOrigin, FEditMask;
    TFieldType FDataType;
    TFieldKind FFieldKind = fkData;
    int FSize = 0;
    int FFieldNo = -1;   // set by the dataset when it binds the field
    int FCalcNo = -1;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FVisible = true;
    bool FAutomatic = false;   // made by the dataset at open, freed at close
};

class TFieldDefs;

// The description of one column, as the dataset's source gives it.
class TFieldDef
{
public:
    TFieldDef(TFieldDefs *owner, const TProviderField &f, int fieldNo) : FOwner(owner), FField(f), FFieldNo(fieldNo) {}
    const QString &Name() const { return FField.Name; }
    TFieldType DataType() const { return FField.DataType; }
    int Size() const { return FField.Size; }
    bool Required() const { return FField.Required; }
    bool InKey() const { return FField.InKey; }
    bool ReadOnly() const { return FField.ReadOnly; }
    int FieldNo() const { return FFieldNo; }
    const TProviderField &ProviderField() const { return FField; }
    // A field for this column of the definitions' dataset, freed by owner (none: the caller frees it).
    TField *CreateField(QObject *owner) const;

private:
    TFieldDefs *FOwner;
    TProviderField FField;
    int FFieldNo;
};

// The columns of a dataset, in record order.
class TFieldDefs
{
public:
    explicit TFieldDefs(TDataSet *dataSet) : FDataSet(dataSet) {}
    TDataSet *DataSet() const { return FDataSet; }
    int Count() const { return int(FItems.size()); }
    const TFieldDef &Items(int i) const { return *FItems[size_t(i)]; }
    // Case-blind, as field names are; -1 when absent.
    int IndexOf(const QString &name) const;
    const TFieldDef *FindDef(const QString &name) const;
    // The definition of that name, or EDatabaseError "Field '<name>' not found".
    const TFieldDef &Find(const QString &name) const;
    void Assign(const QList<TProviderField> &fields);
    void Clear() { FItems.clear(); }

private:
    TDataSet *FDataSet;
    std::vector<std::unique_ptr<TFieldDef>> FItems;
};
