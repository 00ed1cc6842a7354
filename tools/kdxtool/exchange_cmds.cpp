// dump, make and copy: an exchange file as JSON and back, for reading diskettes in bulk.
#include "commands.h"

#include <app/record/applyfile.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Converts between exchange files and JSON, with a TApplyRecord in the middle of every path.
// cmdDump goes through load and ApplyJson, cmdMake through fromJson and save, and cmdCopy through
// load and save. ApplyJson walks the field table to fix the member order, while fromJson takes the
// members in any order and looks each one up by key. Messages go to stderr and JSON alone to
// stdout, so a dump can be redirected; the exit code tells the outcomes apart.
constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitRefused = 2;
// Unlike a refusal, an early stop still lets cmdDump print the record, so this code can come
// together with JSON on stdout.
constexpr int kExitStopped = 3;

// The member that holds the test items; every other member is named by its file key.
const QString kItemsMember = QStringLiteral("REPORT_DATA");

void printErr(const QString &text)
{
    const QByteArray b = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

// QJsonDocument takes only an array or object at the top, so the string is wrapped in a
// one-element array and the brackets are cut off: a"b becomes ["a\"b"], then "a\"b". This needs
// the compact form, which puts no white space around the brackets.
QString jsonString(const QString &s)
{
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

QString answerJson(TYesNoAnswer a)
{
    switch (a) {
    case ynYes: return jsonString(QStringLiteral("是"));
    case ynNo: return jsonString(QStringLiteral("否"));
    case ynUnanswered: break;
    }
    // A bare null, not a quoted word; fromJson reads it back as unanswered.
    return QStringLiteral("null");
}

} // namespace

// Members in the file's order, so that a dump reads like the file.
QString ApplyJson(const TApplyRecord &a, const QString &intakeNo, bool compact)
{
    // In compact form line breaks and indents are empty and only the separator keeps a space,
    // giving {"A": "x", "B": "y"}. The newline after the closing brace is written in both forms.
    const QString nl = compact ? QString() : QStringLiteral("\n");
    const QString indent = compact ? QString() : QStringLiteral("  ");
    const QString inner = compact ? QString() : QStringLiteral("    ");
    const QString sep = compact ? QStringLiteral(", ") : QStringLiteral(",\n");
    QStringList members;
    const auto member = [&](const QString &key, const QString &value) {
        members.append(indent + jsonString(key) + QStringLiteral(": ") + value);
    };
    // The parts must bring their own indent; only the closing bracket gets one here. An empty list
    // stays on one line as [].
    const auto array = [&](const QStringList &parts) {
        return parts.isEmpty() ? QStringLiteral("[]") : QStringLiteral("[") + nl + parts.join(sep) + nl + indent + QLatin1Char(']');
    };
    const auto lines = [&](const QStringList &l) {
        QStringList parts;
        for (const QString &s : l)
            parts.append(inner + jsonString(s));
        return array(parts);
    };
    if (!intakeNo.isEmpty())
        member(QStringLiteral("INTAKE_NO"), jsonString(intakeNo));
    // The test items go in once, ahead of the first field of the agSample group; the flag keeps
    // later fields of that group from repeating them. An application without items still gets the
    // member, as [].
    bool itemsDone = false;
    for (const TFieldInfo &f : ApplyFields()) {
        if (f.Group == agSample && !itemsDone) {
            QStringList parts;
            for (const TTestItem &item : a.TestItems)
                parts.append(inner + QStringLiteral("{\"R_ID\": ") + jsonString(item.R_ID) + QStringLiteral(", \"R_NAME\": ") +
                             jsonString(item.R_NAME) + QLatin1Char('}'));
            member(kItemsMember, array(parts));
            itemsDone = true;
        }
        // The three lookups are tried in turn and the first pointer that is not null decides the
        // form: string, array of lines or answer. A field that none of them knows is left out.
        if (const QString *t = a.Text(f.Key))
            member(f.Key, jsonString(*t));
        else if (const QStringList *l = a.Lines(f.Key))
            member(f.Key, lines(*l));
        else if (const TYesNoAnswer *y = a.Answer(f.Key))
            member(f.Key, answerJson(*y));
    }
    return QStringLiteral("{") + nl + members.join(sep) + nl + QStringLiteral("}\n");
}

namespace {

// Thrown by textOf and fromJson and caught in cmdMake, which puts the input file's name in front.
struct TJsonError {
    QString Message;
};

// Nothing is converted: the number 5 or a null is refused, not stored as text. where is the
// member's key and starts the message.
QString textOf(const QJsonValue &v, const QString &where)
{
    if (!v.isString())
        throw TJsonError{where + QStringLiteral(": a string is expected")};
    return v.toString();
}

// Members left out keep the values of a new application.
TApplyRecord fromJson(const QJsonObject &o)
{
    TApplyRecord a;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == kItemsMember) {
            if (!v.isArray())
                throw TJsonError{key + QStringLiteral(": an array is expected")};
            for (const QJsonValue &e : v.toArray()) {
                if (!e.isObject())
                    throw TJsonError{key + QStringLiteral(": items are objects with R_ID and R_NAME")};
                const QJsonObject item = e.toObject();
                // Checked by name so that a misspelt member is reported and not silently dropped.
                for (auto m = item.begin(); m != item.end(); ++m)
                    if (m.key() != QLatin1String("R_ID") && m.key() != QLatin1String("R_NAME"))
                        throw TJsonError{key + QStringLiteral(": unknown member ") + m.key()};
                // Either member may be missing and then becomes an empty string; one that is
                // present must be a string.
                a.TestItems.append({item.contains(QLatin1String("R_ID")) ? textOf(item[QLatin1String("R_ID")], key) : QString(),
                                    item.contains(QLatin1String("R_NAME")) ? textOf(item[QLatin1String("R_NAME")], key)
                                                                            : QString()});
            }
        } else if (QString *t = a.Text(key); t && key == FindField(key)->Key) {
            *t = textOf(v, key);
        } else if (QStringList *l = a.Lines(key); l && key == FindField(key)->Key) {
            if (!v.isArray())
                throw TJsonError{key + QStringLiteral(": an array of lines is expected")};
            // The given lines replace those of the new application, so [] leaves the field without
            // lines.
            l->clear();
            for (const QJsonValue &line : v.toArray())
                l->append(textOf(line, key));
        } else if (TYesNoAnswer *y = a.Answer(key); y && key == FindField(key)->Key) {
            // Only null and the two words are taken; JSON true and false end in the error below.
            if (v.isNull())
                *y = ynUnanswered;
            else if (v == QJsonValue(QStringLiteral("是")))
                *y = ynYes;
            else if (v == QJsonValue(QStringLiteral("否")))
                *y = ynNo;
            else
                throw TJsonError{key + QStringLiteral(": \"是\", \"否\" or null is expected")};
        } else {
            // A key that a lookup above did find also ends here if it is not spelled exactly like
            // the Key of its field.
            throw TJsonError{QStringLiteral("unknown member ") + key};
        }
    }
    return a;
}

// Loads the file and reports a refusal or an early stop on stderr; the exit code for the outcome.
int load(const QString &file, TApplyRecord &a)
{
    // The record is the caller's, and the caller decides from the exit code whether to use it
    // after an early stop.
    const TLoadResult r = LoadApplyFile(file, a);
    switch (r.Outcome) {
    case loLoaded: return kExitOk;
    case loRefused: printErr(VersionMismatchMessage()); return kExitRefused;
    case loStopped:
        printErr(LoadFailureMessage(r) + QStringLiteral(" (") + file + QLatin1Char(')'));
        return kExitStopped;
    }
    // Reached only if Outcome is none of the three values above.
    return kExitError;
}

int save(const QString &file, const TApplyRecord &a)
{
    // Only Exception is turned into a message and exit code; other types pass through to the
    // caller.
    try {
        SaveApplyFile(file, a);
        return kExitOk;
    } catch (const Exception &e) {
        printErr(e.Message());
        return kExitError;
    }
}

// Returns the error code so that a command can report wrong arguments and leave in one statement.
int usage(const char *text)
{
    printErr(QStringLiteral("usage: kdxtool ") + QLatin1String(text));
    return kExitError;
}

} // namespace

int cmdDump(const QStringList &args)
{
    if (args.size() != 1 || args[0].isEmpty())
        return usage("dump FILE.KDX");
    TApplyRecord a;
    const int rc = load(args[0], a);
    // After an early stop the record is still printed, and rc tells the caller that it is not
    // complete.
    if (rc != kExitRefused) {
        const QByteArray out = ApplyJson(a).toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    }
    return rc;
}

int cmdMake(const QStringList &args)
{
    if (args.size() != 2 || args[0].isEmpty() || args[1].isEmpty())
        return usage("make FILE.json OUT.KDX");
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        printErr(QStringLiteral("cannot read %1: %2").arg(args[0], in.errorString()));
        return kExitError;
    }
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &perr);
    // Valid JSON is not enough: a file with an array at the top is refused too.
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        printErr(QStringLiteral("%1: not a JSON object (%2)").arg(args[0], perr.errorString()));
        return kExitError;
    }
    try {
        // fromJson finishes before save is entered, so an error in the JSON leaves OUT.KDX
        // untouched. Write errors are reported inside save, which is why only TJsonError is caught
        // here.
        return save(args[1], fromJson(doc.object()));
    } catch (const TJsonError &e) {
        printErr(args[0] + QStringLiteral(": ") + e.Message);
        return kExitError;
    }
}

int cmdCopy(const QStringList &args)
{
    if (args.size() != 2 || args[0].isEmpty() || args[1].isEmpty())
        return usage("copy IN.KDX OUT.KDX");
    TApplyRecord a;
    // Only a complete application is written again: a half-read one would pass for the whole.
    if (const int rc = load(args[0], a); rc != kExitOk)
        return rc;
    // Reached only after a full load; otherwise the code from load, such as 3 for an early stop,
    // has been returned and OUT.KDX was not touched.
    return save(args[1], a);
}
