/*
 * Reaches widget properties by name and answers questions about keys, focus and selection for the
 * controls. Property calls look up the meta-object, sort the property by its type and convert the
 * value before writing; unknown names and unsuited kinds fall through without effect. The modifier
 * keys come from a process-wide override while one is set, otherwise from the system. An event
 * filter on the application clears that override when a real key arrives.
 */
#include "helpers.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPointer>
#include <QSettings>
#include <QWidget>

#include <optional>

// ---- Properties by name ------------------------------------------------------------------------------------

namespace {

// Gives an invalid property for a null object, a null name or an unknown name, so callers need
// just one isValid() test. Dynamic properties are not in the meta-object and so are not found.
QMetaProperty publishedProp(const QObject *obj, const char *name)
{
    if (!obj || !name)
        return {};
    const QMetaObject *mo = obj->metaObject();
    const int index = mo->indexOfProperty(name);
    return index < 0 ? QMetaProperty() : mo->property(index);
}

bool isObjectKind(const QMetaProperty &p)
{
    return p.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

bool isFontKind(const QMetaProperty &p)
{
    return p.metaType().id() == QMetaType::QFont;
}

// Flags are tested first because Qt reports a flag type as an enum type too. Plain enums and bool
// are deliberately no integers here, so SetPropByVariant leaves them unchanged.
bool isIntegerKind(const QMetaProperty &p)
{
    if (p.isFlagType())
        return true;
    if (p.isEnumType())
        return false;
    switch (p.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isCharKind(const QMetaProperty &p)
{
    const int id = p.metaType().id();
    return id == QMetaType::QChar || id == QMetaType::Char;
}

bool isTextKind(const QMetaProperty &p)
{
    return p.metaType().id() == QMetaType::QString;
}

// Integers from text are parsed strictly: QVariant's own conversion wraps values out of range.
qlonglong toInteger(const QVariant &value)
{
    bool ok = false;
    qlonglong n = 0;
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Surrounding blanks are allowed: " 42 " gives 42, while an empty text or "12.5" leaves ok
        // false and raises the error below.
        n = value.toString().trimmed().toLongLong(&ok);
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The bounds lie just inside the 64-bit range, which ends near 9.223e18, and NaN fails
        // both comparisons. Accepted values are rounded, so 2.5 gives 3.
        ok = d >= -9.2e18 && d <= 9.2e18;
        n = qRound64(d);
        break;
    }
    case QMetaType::QChar:
        n = value.toChar().unicode();
        ok = true;
        break;
    default:
        // Takes the other convertible types, for example true as 1. An invalid variant cannot be
        // converted and ends in the error.
        if (value.canConvert<qlonglong>())
            n = value.toLongLong(&ok);
        break;
    }
    if (!ok)
        throw EConvertError(QStringLiteral("Could not convert variant to integer"));
    return n;
}

// A read-only property is skipped silently.
void writeProp(QObject *obj, const QMetaProperty &p, const QVariant &value)
{
    if (p.isWritable())
        p.write(obj, value);
}

} // namespace

bool HasPublishedProp(const QObject *Component, const char *Name)
{
    return publishedProp(Component, Name).isValid();
}

QObject *GetPropObject(const QObject *Component, const char *Name)
{
    const QMetaProperty p = publishedProp(Component, Name);
    if (!p.isValid() || !isObjectKind(p))
        return nullptr;
    return p.read(Component).value<QObject *>();
}

void AssignPropObject(QObject *Component, const char *Name, const QVariant &Value)
{
    const QMetaProperty p = publishedProp(Component, Name);
    if (!p.isValid())
        return;
    if (isFontKind(p)) {
        if (Value.metaType().id() != QMetaType::QFont)
            return;
        // Every setting of the given font, not only those it set itself: the control must look like the style.
        QFont font = Value.value<QFont>();
        font.setResolveMask(QFont::AllPropertiesResolved);
        writeProp(Component, p, QVariant::fromValue(font));
    } else if (isObjectKind(p)) {
        // An invalid variant passes this test on purpose: it yields a null pointer below and so
        // clears the property.
        if (Value.isValid() && !Value.metaType().flags().testFlag(QMetaType::PointerToQObject))
            return;
        QObject *obj = Value.value<QObject *>();
        // A null pointer must carry the property's own type, or the write's conversion refuses it.
        writeProp(Component, p, obj ? QVariant::fromValue(obj) : QVariant(p.metaType()));
    }
}

void AssignPropObject(QObject *Component, const char *Name, QObject *Value)
{
    AssignPropObject(Component, Name, QVariant::fromValue(Value));
}

void AssignPropObject(QObject *Component, const char *Name, const QFont &Value)
{
    AssignPropObject(Component, Name, QVariant::fromValue(Value));
}

void SetPropByVariant(QObject *Control, const char *Name, const QVariant &Value)
{
    const QMetaProperty p = publishedProp(Control, Name);
    if (!p.isValid())
        return;
    if (isIntegerKind(p)) {
        QVariant v = QVariant::fromValue(toInteger(Value));
        // A flag property is written as a plain int, the form QMetaProperty::write takes for it;
        // the other integers are converted to the property's own type.
        if (p.isFlagType())
            v = QVariant::fromValue(int(v.toLongLong()));
        else
            v.convert(p.metaType());
        writeProp(Control, p, v);
    } else if (isCharKind(p)) {
        const QString text = Value.toString();
        // An empty text gives the null character, a longer one its first character.
        const QChar c = text.isEmpty() ? QChar() : text.at(0);
        // A char property holds one byte, so a character outside ASCII such as "中" is written as
        // "?".
        if (p.metaType().id() == QMetaType::Char)
            writeProp(Control, p, QVariant::fromValue(char(c.unicode() < 0x80 ? c.unicode() : '?')));
        else
            writeProp(Control, p, QVariant::fromValue(c));
    } else if (isTextKind(p)) {
        writeProp(Control, p, QVariant(Value.toString()));
    }
}

// ---- Keyboard and focus ------------------------------------------------------------------------------------

namespace {

// No value means the real keyboard counts, which differs from an empty set, meaning all three keys
// are released.
std::optional<TShiftState> gShiftOverride;

constexpr Qt::KeyboardModifiers kShiftKeys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Drops the override as soon as a real key arrives, as the platform's keyboard state follows the next key.
class TShiftKeysWatch : public QObject
{
public:
    using QObject::QObject;
    // As a filter on the application it runs before the receiver, whose handler therefore already
    // reads the real keys. Key events the program sends itself are not spontaneous and keep the
    // override.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only a flag is touched here: nothing can throw.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && event->spontaneous())
            gShiftOverride.reset();
        return false;
    }
};

void watchRealKeys()
{
    // The watch is a child of the application and dies with it; the QPointer then turns null, so a
    // later application object gets a new watch.
    static QPointer<QObject> watch;
    auto *app = QCoreApplication::instance();
    if (watch || !app)
        return;
    watch = new TShiftKeysWatch(app);
    app->installEventFilter(watch);
}

} // namespace

void SetShiftKeys(TShiftState Shift)
{
    watchRealKeys();
    // Other modifiers, such as the keypad flag, are masked out, as they are for the real keys.
    gShiftOverride = Shift & kShiftKeys;
}

void ClearShiftKeys()
{
    gShiftOverride.reset();
}

bool ShiftKeysOverridden()
{
    return gShiftOverride.has_value();
}

TShiftState GetShiftKeys()
{
    if (gShiftOverride)
        return *gShiftOverride;
    // The keyboard can be queried only with a GUI application; otherwise no key counts as down.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    return QGuiApplication::queryKeyboardModifiers() & kShiftKeys;
}

namespace {

// A widget the Tab key may land on: in the same window, shown, enabled, taking focus by Tab, not delegating it.
bool isTabStop(const QWidget *w, const QWidget *window)
{
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
           w->isVisibleTo(window) && !w->focusProxy();
}

} // namespace

void MoveFocus(QWidget *Control, bool Prior)
{
    if (!Control)
        return;
    QWidget *window = Control->window();
    QWidget *w = Control;
    // The focus chain is a ring over the window's widgets: one lap at most.
    for (;;) {
        w = Prior ? w->previousInFocusChain() : w->nextInFocusChain();
        // Back at the start no other widget qualified, and the focus stays where it was.
        if (!w || w == Control)
            return;
        if (isTabStop(w, window)) {
            // The reason matters to the receiver: a QLineEdit selects its whole text when it is
            // entered by Tab or Backtab.
            w->setFocus(Prior ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

namespace {

// Follows focus proxies to the line edit that does the editing. The limit of eight widgets ends
// the search even if proxies form a loop. A combo box that is not editable has no line edit and
// gives null.
const QLineEdit *editOf(const QWidget *w)
{
    for (int depth = 0; w && depth < 8; ++depth) {
        if (auto *le = qobject_cast<const QLineEdit *>(w))
            return le;
        if (auto *combo = qobject_cast<const QComboBox *>(w))
            return combo->lineEdit();
        w = w->focusProxy();
    }
    return nullptr;
}

} // namespace

void GetEditSelection(const QWidget *Edit, int &Start, int &End)
{
    Start = End = 0;
    const QLineEdit *le = editOf(Edit);
    if (!le)
        return;
    // With a mask the positions index the shown text, blanks of the mask included.
    const QString text = le->inputMask().isEmpty() ? le->text() : le->displayText();
    int s = le->cursorPosition();
    int e = s;
    if (le->hasSelectedText()) {
        // The end is the position after the last selected character. In "中文ab" with "文" selected,
        // positions 1 and 2 become columns 2 and 4, as each Chinese character takes two bytes in
        // Big5.
        s = le->selectionStart();
        e = le->selectionEnd();
    }
    Start = Big5::byteColumn(text, s);
    End = Big5::byteColumn(text, e);
}
