// The base window's following of its navigator and data core: status texts, the DB-mode panel, the second
// Prior and Next at the ends of a dataset fetched in packets, the query look in read-only mode, the server
// name in the caption, the close question with unsaved data and the idle disconnect.

#include "fmbase.h"

#include <controls/ctrlgrid.h>
#include <controls/dbedits.h>
#include <controls/labels.h>
#include <data/clientdataset.h>
#include <frame/exceptions.h>
#include <gui/helpers.h>
#include <remote/connection.h>

#include <QApplication>
#include <QCoreApplication>

namespace {
const QString kSaving = QStringLiteral("資料儲存中");
const QString kQuerying = QStringLiteral("資料查詢中");
const QString kSaveFailed = QStringLiteral("資料儲存失敗");
const QString kSaved = QStringLiteral("資料儲存完成");
const QString kEnterQuery = QStringLiteral("請輸入查詢欄位資料");
const QString kNothingFound = QStringLiteral("查詢無符合條件資料!");
const QString kFound = QStringLiteral("查詢結果如下");
const QString kAdding = QStringLiteral("請輸入新增的資料");
const QString kModifying = QStringLiteral("請輸入修改的資料");
const QString kCloseUnsaved = QStringLiteral("資料尚未儲存,確定結束？");
const QString kConnectedTo = QStringLiteral("　連線AP：");

QString ModeText(TDBMode mode)
{
    switch (mode) {
    case dbmBrowse: return QStringLiteral("瀏覽");
    case dbmAdd: return QStringLiteral("新增");
    case dbmModify: return QStringLiteral("修改");
    case dbmQuery: return QStringLiteral("查詢");
    case dbmDelete: break;
    }
    return QString();
}

// Every THMIDASConnection of every window of the application.
QList<THMIDASConnection *> AllConnections()
{
    QList<THMIDASConnection *> out;
    for (QWidget *window : QApplication::topLevelWidgets())
        out += window->findChildren<THMIDASConnection *>();
    return out;
}

TStyleLink *LinkOf(QObject *component)
{
    return qobject_cast<TStyleLink *>(GetPropObject(component, "StyleLink"));
}

bool KeepsOwnLook(const QObject *component)
{
    return qobject_cast<const THLabel *>(component) || qobject_cast<const THDBCtrlGrid *>(component);
}

const TSQLScript *ScriptOf(const QObject *component)
{
    return component->property("SQLScript").value<TSQLScript *>();
}
} // namespace

void TfmBase::ShowDBMode()
{
    THCustomCore *core = NAV->Core();
    panDBMode->SetCaption(core && core->Active() ? ModeText(NAV->DBMode()) : QString());
}

void TfmBase::SetConnTorF(bool Connect)
{
    for (THMIDASConnection *connection : AllConnections()) {
        if (Connect) {
            connection->SetConnected(true);
        } else {
            connection->SetConnected(false);
            connection->SetComputerName(QString());
        }
    }
}

void TfmBase::TimerBeDisConnTimer()
{
    TimerBeDisConn->stop();
    SetConnTorF(false);
}

void TfmBase::NAVBeforeActive(QObject *, TButtonID ButtonID, bool &)
{
    TimerBeDisConn->stop();
    SetConnTorF(true);
    if (ButtonID == tbbOK)
        ShowMsg(kSaving);
    else if (ButtonID == tbbExecQuery)
        ShowMsg(kQuerying);
}

void TfmBase::NAVAfterActive(QObject *, TButtonID ButtonID)
{
    THCustomCore *core = NAV->Core();
    switch (ButtonID) {
    case tbbOK:
        ShowMsg(core && core->HasChanges() ? kSaveFailed : kSaved);
        break;
    case tbbEnterQuery:
        ShowMsg(kEnterQuery);
        break;
    case tbbExecQuery:
        ShowMsg(core && core->IsBOF() == core->IsEOF() ? kNothingFound : kFound);
        break;
    case tbbPrior:
    case tbbNext:
    case tbbCancel:
        ShowMsg(QString());
        break;
    default:
        break;
    }
    TimerBeDisConn->stop();
    const QString id = Param(6);
    if (NAV->DBMode() == dbmBrowse && (id.contains(QLatin1String("RP")) || id.contains(QLatin1String("MC")))) {
        TimerBeDisConn->setInterval(IdleTimeout);
        TimerBeDisConn->start();
    }
}

void TfmBase::NAVDone(QObject *, TButtonID ButtonID)
{
    THCustomCore *core = NAV->Core();
    TDataSet *ds = core ? core->DataSet() : nullptr;
    switch (ButtonID) {
    case tbbPrior:
        // The dataset reached its first record: one more Prior takes it to its beginning, and Prior goes off.
        if (ds && ds->Active() && ds->RecNo() == 1 && NAV->Buttons(tbbPrior)->isEnabled())
            NAV->ClickButton(tbbPrior);
        break;
    case tbbNext:
        // The last record fetched so far: the next packet comes at once; none more, and Next runs to the end.
        if (ds && ds->Active() && ds->RecNo() == ds->RecordCount()) {
            if (auto *client = qobject_cast<TClientDataSet *>(ds))
                client->GetNextPacket();
            if (ds->RecNo() == ds->RecordCount())
                NAV->ClickButton(tbbNext);
        }
        break;
    default:
        break;
    }
    if (!ReadOnly())
        return;
    if (ButtonID == tbbEnterQuery) {
        for (QObject *component : OwnedComponents()) {
            const TSQLScript *script = ScriptOf(component);
            if (TStyleLink *link = LinkOf(component); link && script && script->Operation() != soIgnore &&
                                                      !KeepsOwnLook(component))
                link->SetControlType(ctInQuery);
        }
    } else if (ButtonID == tbbExecQuery || ButtonID == tbbCancel) {
        for (QObject *component : OwnedComponents())
            if (TStyleLink *link = LinkOf(component); link && !KeepsOwnLook(component))
                link->SetControlType(ctDisplay);
    }
}

void TfmBase::NavDBModeChange(QObject *, TDBMode DBMode)
{
    ShowDBMode();
    if (DBMode == dbmBrowse)
        ShowMsg(QString());
    else if (DBMode == dbmAdd)
        ShowMsg(kAdding);
    else if (DBMode == dbmModify)
        ShowMsg(kModifying);
}

void TfmBase::FormShow()
{
    // Each showing names the servers as they are now; the names of an earlier showing are not repeated.
    if (!FCaptionShown) {
        FBaseCaption = windowTitle();
        FCaptionShown = true;
    }
    QString caption = FBaseCaption;
    QString title;
    bool any = false;
    for (THMIDASConnection *connection : AllConnections()) {
        QString name;
        try {
            name = connection->GetServerName();
        } catch (const std::exception &) {
        }
        if (name.isEmpty())
            name = connection->ComputerName();   // the server cannot tell: its computer stands in, unannounced
        caption += kConnectedTo + name;
        title = Param(7) + QStringLiteral(" AP:") + name;
        any = true;
    }
    if (!any)
        return;
    setWindowTitle(caption);
    QCoreApplication::setApplicationName(title);
}

void TfmBase::FormCloseQuery(bool &CanClose)
{
    THCustomCore *core = NAV->Core();
    if (core && core->HasChanges())
        CanClose = AskConfirm(kCloseUnsaved, mbYesNo) == mrYes;
}
