#pragma once
// The window's multi-line text field: no word wrap, both scroll bars, a length limit in Big5 bytes
// (each line break counting 2), and the key-release and mouse-release events its line rules hang on.

#include "memorules.h"

#include <QPlainTextEdit>

#include <functional>

class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    // 0: no limit. Typing, input-method commits and pasting never pass it; text set by the program may.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int bytes) { FMaxLength = bytes; }
    // Bytes of the whole text, each line break counting 2.
    int TextLength() const;

    // The lines; one empty last line (after a final line break) is not counted. SetLines then Lines gives
    // the same list back, an empty last line included.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void Clear();

    // The text as the line rules see it, and writing it back as one undo step.
    TMemoText State() const;
    void SetState(const TMemoText &state);

    std::function<void(QObject *Sender)> OnChange;    // the user changed the text
    std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)> OnKeyUp;
    std::function<void(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseUp;
    // Text the user tried to enter held a character that code page 950 cannot hold; it was not inserted.
    std::function<void(QObject *Sender, const QString &Refused)> OnRefuse;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // What of text may go in at the caret: line breaks made plain, characters outside code page 950
    // refused, the rest cut to the room the limit leaves once the selection is replaced.
    QString Admit(const QString &text);

    int FMaxLength = 0;
    bool FProgrammatic = false;
};
