#include "labels.h"

THCustomLabel::THCustomLabel(QWidget *parent) : QLabel(parent)
{
    // The platform's labels paint their own background.
    setAutoFillBackground(true);
}

void THCustomLabel::SetColor(TColor v)
{
    FColor = v;
    SetControlColor(this, v);
}

THCoreLabel::THCoreLabel(QWidget *parent) : THCustomLabel(parent), FStyleLink(new TStyleLink(this)) {}

THCoreLabel::~THCoreLabel() = default;

void THCoreLabel::SetStyleLink(const TStyleLink *v)
{
    FStyleLink->Assign(v);
}
