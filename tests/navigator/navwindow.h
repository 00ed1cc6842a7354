#pragma once
// A small data window for driving the navigator as a user does: a bar over a master core (orders, 20 records
// fetched in packets of 5) with a detail core (the items of the current order), three data-bound edits, and
// the window's key preview that hands every key to the bar first.

#include <common/typing.h>
#include <common/clientcore.h>

#include <controls/dbcontrols.h>
#include <data/sqlscript.h>
#include <navigator/navigator.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <memory>

// A data-bound edit that takes part in the core's query-by-form: it follows the core's data source and answers
// with the condition of its field.
class TQueryEdit : public TDBEdit
{
public:
    explicit TQueryEdit(QWidget *parent) : TDBEdit(parent), FCoreLink(this)
    {
        FCoreLink.OnDataSourceChange = [this](TDataSource *source) { SetDataSource(source); };
        FCoreLink.OnQueryCondition = [this](TCoreDataLink *, QString &condition) {
            condition = Script.GetFieldCondition(Field());
        };
    }
    void SetCore(THCustomCore *core)
    {
        FCoreLink.SetCore(core);
        SetDataSource(core ? core->DataSource() : nullptr);
    }
    TSQLScript Script;

private:
    TCoreDataLink FCoreLink;
};

// What a statement selects from the in-memory tables: the few conditions the window's queries write.
inline QList<TProviderRow> Selected(const QString &sql, const QList<TProviderRow> &rows)
{
    static const QRegularExpression like(QStringLiteral(R"(AND NAME LIKE '([^']*)%')"));
    static const QRegularExpression atLeast(QStringLiteral(R"(AND AMOUNT >= (\d+))"));
    static const QRegularExpression master(QStringLiteral(R"(AND M_ID = (\d+|NULL))"));
    QList<TProviderRow> out;
    const auto l = like.match(sql), a = atLeast.match(sql), m = master.match(sql);
    for (const TProviderRow &r : rows) {
        if (l.hasMatch() && !r[1].toString().startsWith(l.captured(1)))
            continue;
        if (a.hasMatch() && r[2].toLongLong() < a.captured(1).toLongLong())
            continue;
        if (m.hasMatch() && (m.captured(1) == QLatin1String("NULL") || r[1].toLongLong() != m.captured(1).toLongLong()))
            continue;
        out.append(r);
    }
    return out;
}

class TNavWindow : public QWidget
{
public:
    TNavWindow()
    {
        resize(800, 300);
        orders.SetFields(SimpleFields());
        for (int i = 1; i <= 20; ++i)
            orders.AppendRow({qint64(i), QStringLiteral("訂單%1").arg(i, 2, 10, QLatin1Char('0')), qint64(i * 10)});
        orders.OnSelect = [](const QString &sql, const TProviderParams &, const QList<TProviderRow> &rows) {
            return Selected(sql, rows);
        };
        TProviderField id{QStringLiteral("ID"), ftInteger};
        id.InKey = true;
        items.SetFields({id, {QStringLiteral("M_ID"), ftInteger}, {QStringLiteral("ITEM"), ftString, 20}});
        for (int i = 1; i <= 20; ++i)
            for (int k = 0; k < 2; ++k)
                items.AppendRow({qint64(i * 100 + k), qint64(i), QStringLiteral("品項%1-%2").arg(i).arg(k)});
        items.OnSelect = [](const QString &sql, const TProviderParams &, const QList<TProviderRow> &rows) {
            return Selected(sql, rows);
        };

        // The server's default key for a new order.
        M.Query()->OnNewRecord = [this](TDataSet *ds) {
            ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(NextID);
        };
        M.SetProvider(&orders);
        M.Query()->SetPacketRecords(5);
        M.SQL().Add(QStringLiteral("SELECT * FROM ORDERS"));
        D.SetProvider(&items);
        D.SQL().Add(QStringLiteral("SELECT * FROM ITEMS"));
        D.SetMaster(&M);
        D.SetMasterFields(QStringLiteral("ID"));
        D.SetLinkFields(QStringLiteral("M_ID"));
        // The window ties the detail to the master's record: each scroll of the master selects its items.
        M.SetAfterScroll([this](TDataSet *) { D.ResyncLink(&M); });

        NAV = new THCoreNavigator(this);
        NAV->BeginLoading();
        NAV->setFixedWidth(800);
        NAV->SetVisibleButtons(TVisibleButtons(0x3FFF));
        edName = Edit(QStringLiteral("NAME"), &M, 80);
        edAmount = Edit(QStringLiteral("AMOUNT"), &M, 110);
        edItem = Edit(QStringLiteral("ITEM"), &D, 140);
        other = new QLineEdit(this);
        other->move(10, 170);
        NAV->SetCore(&M);
        NAV->SetActiveControl(edName);
        M.Open();
        NAV->Loaded();

        qApp->installEventFilter(this);
    }
    ~TNavWindow() override { qApp->removeEventFilter(this); }

    void Show()
    {
        show();
        QApplication::setActiveWindow(this);
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
        edName->setFocus();
    }
    // A real click on a button of the bar.
    void Click(TButtonID id)
    {
        TSpeedButton *b = NAV->Buttons(id);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    // A key as the user presses it, where the focus is.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    // Focuses the edit, selects its text and types over it (Chinese as an input method commits it).
    static void Type(QLineEdit *edit, const QString &text) { TypeOver(edit, text); }
    QString Name() const { return M.Query()->FieldByName(QStringLiteral("NAME"))->AsString(); }
    bool Enabled(TButtonID id) const { return NAV->Buttons(id)->isEnabled(); }

    TMemoryProvider orders, items;
    TClientCore M{QStringLiteral("M")}, D{QStringLiteral("D")};
    THCoreNavigator *NAV = nullptr;
    TQueryEdit *edName = nullptr, *edAmount = nullptr, *edItem = nullptr;
    QLineEdit *other = nullptr;
    qint64 NextID = 21;

protected:
    // The window sees every key first and the bar takes its hot keys.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || (w != this && !isAncestorOf(w)))
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        // A key whose button failed was taken all the same: it must not reach the bar a second time.
        return Guarded(this, true, [&] { return NAV->ProcessHotKey(VirtualKeyFromQt(k->key()), k->modifiers()); });
    }

private:
    TQueryEdit *Edit(const QString &field, THCustomCore *core, int top)
    {
        auto *e = new TQueryEdit(this);
        e->move(10, top);
        e->resize(200, 24);
        e->SetDataField(field);
        e->SetCore(core);
        return e;
    }
};
