#pragma once
// Query parameters: a named value per parameter of a statement, handed to the provider at open.

#include "fields.h"
#include "provider.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam
{
public:
    TParam(const QString &name, TFieldType dataType = ftUnknown, TParamType paramType = ptUnknown)
        : Name(name), DataType(dataType), ParamType(paramType) {}
    QString Name;
    TFieldType DataType;
    TParamType ParamType;
    QVariant Value;   // invalid: null
    bool IsNull() const { return !Value.isValid(); }
    void Clear() { Value = QVariant(); }
    QString AsString() const { return Value.toString(); }
    void SetAsString(const QString &v) { Value = v; }
};

class TParams
{
public:
    TParams() = default;
    TParams(const TParams &other) { Assign(other); }
    TParams &operator=(const TParams &other) { Assign(other); return *this; }

    int Count() const { return int(FItems.size()); }
    TParam &Items(int i) const { return *FItems[size_t(i)]; }
    TParam &CreateParam(TFieldType dataType, const QString &name, TParamType paramType);
    // Case-blind; none when absent.
    TParam *FindParam(const QString &name) const;
    // The parameter of that name, or EDatabaseError "Parameter '<name>' not found".
    TParam &ParamByName(const QString &name) const;
    // Copies the values of the parameters of source into the same-named parameters here.
    void AssignValues(const TParams &source);
    // Makes this list a copy of source.
    void Assign(const TParams &source);
    void Clear() { FItems.clear(); }
    TProviderParams ProviderParams() const;

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};
