#pragma once

#include "members/Ledenkaart.h"

#include <QDialog>
#include <optional>

class QRadioButton;

// "Selectie hoofdbewoner": which member at an address is its main resident.
class TdlgChooseLid : public QDialog
{
    Q_OBJECT
public:
    TdlgChooseLid(const Ledenkaart::Hoofdbewonerkeuze& keuze, QWidget* parent = nullptr);

    // The chosen member.
    std::optional<qint32> gekozen() const;
    // Shows the chooser; the chosen member when confirmed.
    static std::optional<qint32> kies(const Ledenkaart::Hoofdbewonerkeuze& keuze, QWidget* parent);

private:
    QList<QPair<QRadioButton*, qint32>> m_knoppen;
};
