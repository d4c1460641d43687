#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class Ledenkaart;
class TDatumEdit;

// "Mandaatgegevens": the direct-debit mandate of the card's member, edited in the card's edit.
class TdlgMandaat : public QDialog
{
    Q_OBJECT
public:
    TdlgMandaat(Ledenkaart& kaart, QWidget* parent = nullptr);

    // The reference was refused and not corrected yet: the card cannot be saved.
    bool kenmerkFout() const { return m_kenmerkFout; }
    QGroupBox* laatstePanel() const { return m_laatste; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ledenkaart& m_kaart;
    QLineEdit* m_kenmerk;
    TDatumEdit* m_datum;
    QComboBox* m_sequence;
    QComboBox* m_land;
    QGroupBox* m_laatste;
    bool m_kenmerkFout = false;
};
