/*
 * Holds parameters as separately owned objects, finds them by name ignoring case, and flattens
 * them to name and value pairs for a provider.
 */
#include "params.h"

TParam &TParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    // Separate allocations keep the returned reference valid while the list grows, until Clear or
    // Assign.
    FItems.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return *FItems.back();
}

TParam *TParams::FindParam(const QString &name) const
{
    // CreateParam lets names repeat; the first added wins.
    for (const auto &p : FItems)
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam &TParams::ParamByName(const QString &name) const
{
    if (TParam *p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TParams::AssignValues(const TParams &source)
{
    // Nulls in source overwrite too; names without a match here are skipped.
    for (const auto &s : source.FItems)
        if (TParam *p = FindParam(s->Name))
            p->Value = s->Value;
}

void TParams::Assign(const TParams &source)
{
    // On self-assignment the clear below would empty the source before it is copied.
    if (&source == this)
        return;
    FItems.clear();
    for (const auto &s : source.FItems)
        FItems.push_back(std::make_unique<TParam>(*s));
}

TProviderParams TParams::ProviderParams() const
{
    TProviderParams out;
    out.reserve(qsizetype(FItems.size()));
    for (const auto &p : FItems)
        out.append({p->Name, p->Value});
    return out;
}
