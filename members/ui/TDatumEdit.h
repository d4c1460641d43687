#pragma once

#include <QDate>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A date box that may be empty: "dd-mm-yyyy" typed or picked from a calendar (weekends in red),
// or nothing at all. A typed date is read when the box is left.
class TDatumEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TDatumEdit(QWidget* parent = nullptr);

    // The date, or a null value for an empty box.
    QVariant waarde() const;
    void setWaarde(const QVariant& date);
    // What is typed, as typed.
    QString tekst() const;
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    QLineEdit* lineEdit() const { return m_edit; }

signals:
    // The user typed or picked something.
    void bewerkt();

private:
    void kiesDatum();

    QLineEdit* m_edit;
    QToolButton* m_knop;
    bool m_readOnly = false;
};
