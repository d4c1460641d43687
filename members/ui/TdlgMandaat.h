#pragma once

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class Ledenkaart;
class TDatumEdit;

// "Mandaatgegevens": the direct-debit mandate of the card's member, edited in the card's edit.
// "&Opslaan" (also Enter) keeps the values once the reference and the date pass their checks;
// "&Annuleren" (also Esc) puts back what the member had before the dialog opened.
class TdlgMandaat : public QDialog
{
    Q_OBJECT
public:
    TdlgMandaat(Ledenkaart& kaart, QWidget* parent = nullptr);

    // The reference was refused and not corrected yet: the card cannot be saved.
    bool kenmerkFout() const { return m_kenmerkFout; }
    QGroupBox* laatstePanel() const { return m_laatste; }

    void reject() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Checks the reference or the date box as it stands; a refusal is told, the box gets the
    // focus back and "&Opslaan" waits until it is corrected.
    bool check(QObject* box);
    void save();

    Ledenkaart& m_kaart;
    QLineEdit* m_kenmerk;
    TDatumEdit* m_datum;
    QComboBox* m_sequence;
    QComboBox* m_land;
    QGroupBox* m_laatste;
    QPushButton* m_opslaan;
    QPushButton* m_annuleren;
    bool m_kenmerkFout = false;
    bool m_datumFout = false;
    // What the dialog may change, as it was before it opened; empty when the card was not being
    // edited (then cancelling ends the edit the dialog began).
    QVariantMap m_eerder;
};
