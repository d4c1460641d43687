#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QLineEdit;
class QWidget;

// The checks entry boxes make when the user leaves them. A check may rewrite the box's text; when
// it refuses (returns false, after showing its message) the focus goes back to the box. Leaving
// towards one of the "escape" widgets (the cancel button) checks nothing, so a dialog can always
// be cancelled.
class TExitChecks : public QObject
{
    Q_OBJECT
public:
    using Check = std::function<bool(QLineEdit&)>;

    explicit TExitChecks(QObject* parent = nullptr);

    void add(QLineEdit* edit, Check check);
    void addEscape(QWidget* widget) { m_escapes.append(widget); }
    // Runs the check of one box as leaving it would (OK runs them before it stores).
    bool run(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        QPointer<QLineEdit> edit;
        Check check;
    };
    QList<Entry> m_entries;
    QList<QPointer<QWidget>> m_escapes;
    bool m_busy = false;
};
