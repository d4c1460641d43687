#pragma once

#include "members/Zoekframe.h"

#include <QFrame>
#include <QHash>
#include <QPointer>

class QComboBox;
class QLineEdit;

// The find frame: the choice of order (cmbFieldName) and the search box that jumps to the nearest
// member as the user types. Several frames may show one shared find frame logic.
class TfraFind : public QFrame
{
    Q_OBJECT
public:
    explicit TfraFind(QWidget* parent = nullptr);

    void setZoekframe(Zoekframe* frame);
    Zoekframe* zoekframe() const { return m_frame; }
    // A label of its own for an item (the list calls the own order "Eigen volgorde").
    void setfieldlabel(int item, const QString& label);

    QComboBox* cmbFieldName() const { return m_combo; }
    QLineEdit* zoekveld() const { return m_zoek; }

signals:
    // After every jump of the search.
    void gezocht();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void vulLijst();
    void volgordeGekozen(int item);
    void toonVolgorde();
    void tekstGewijzigd(const QString& text);

    QPointer<Zoekframe> m_frame;
    QComboBox* m_combo;
    QLineEdit* m_zoek;
    QHash<int, QString> m_eigenLabels;
    bool m_bijwerken = false;
};
