#include "members/ui/TfrmBeheerGewijzigdeRecords.h"

#include "app/ui/ProgressWindow.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "members/ChangedRecords.h"
#include "members/TdmLeden.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

Progress& progressWindow()
{
    ProgressWindow* window = ProgressWindow::shared();
    return window ? static_cast<Progress&>(*window) : Progress::none();
}

} // namespace

TfrmBeheerGewijzigdeRecords::TfrmBeheerGewijzigdeRecords(TdmLeden& leden, tpclsysteemvar& settings,
                                                         QWidget* parent)
    : QDialog(parent), m_leden(leden), m_settings(settings)
{
    setObjectName(QStringLiteral("frmBeheerGewijzigdeRecords"));
    setWindowTitle(QStringLiteral("Beheer gewijzigde records"));
    auto* write = new QPushButton(QStringLiteral("Bestand met gewijzigde records aanmaken"), this);
    write->setObjectName(QStringLiteral("btnAanmaken"));
    auto* read =
        new QPushButton(QStringLiteral("Inlezen van een bestand met gewijzigde records"), this);
    read->setObjectName(QStringLiteral("btnInlezen"));
    auto* handled =
        new QPushButton(QStringLiteral("Alle wijzigingen als afgehandeld beschouwen"), this);
    handled->setObjectName(QStringLiteral("btnAfgehandeld"));
    auto* close = new QPushButton(QStringLiteral("Sluiten"), this);
    close->setObjectName(QStringLiteral("btnSluiten"));
    auto* layout = new QVBoxLayout(this);
    for (QPushButton* b : {write, read, handled})
        layout->addWidget(b);
    layout->addSpacing(12);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(write, &QPushButton::clicked, this, &TfrmBeheerGewijzigdeRecords::writeFile);
    connect(read, &QPushButton::clicked, this, &TfrmBeheerGewijzigdeRecords::readFile);
    connect(handled, &QPushButton::clicked, this, &TfrmBeheerGewijzigdeRecords::markHandled);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString TfrmBeheerGewijzigdeRecords::folder() const
{
    const QString stored = m_settings.readsysstring(QStringLiteral("Paden"), QStringLiteral("Wyz"));
    return stored.isEmpty() ? QDir::homePath() : stored;
}

void TfrmBeheerGewijzigdeRecords::writeFile()
{
    const QString chosen = MessageService::instance().chooseFolder(
        QStringLiteral("De bestandenset wordt weggeschreven naar"), folder());
    if (chosen.isEmpty())
        return;
    members::exchange::WriteOptions o;
    o.folder = chosen;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto written = members::exchange::writeFile(m_leden, o, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!written) {
        messages::errorWithDetail(written.error());
        return;
    }
    (void)m_settings.writesysstring(QStringLiteral("Paden"), QStringLiteral("Wyz"), chosen);
    messages::information(QStringLiteral("Info"), QStringLiteral("Aantal verwerkte records: ") +
                                                      QString::number(written->count));
}

void TfrmBeheerGewijzigdeRecords::readFile()
{
    if (!MessageService::instance().askYesNo(QStringLiteral(
            "Het is aan te bevelen vooraf een backup te maken.\rIs dat geregeld?"))) {
        messages::information(
            QStringLiteral("Advies"),
            QStringLiteral("Sluit het ledenscherm en kies de optie\rBackup van het menu Bestand"));
        return;
    }
    const QString path = MessageService::instance().chooseOpenFile(
        QStringLiteral("Inlezen bestand met gewijzigde records"), folder(),
        QStringLiteral("XML-bestanden (*.xml *.XML)"));
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto read = members::exchange::readFile(m_leden.database(), path, true, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!read) {
        messages::errorWithDetail(read.error());
        return;
    }
    if (!read->refused.isEmpty()) {
        QStringList lines;
        for (const auto& r : read->refused)
            lines << r.recordId + QStringLiteral(" ") + r.name + QStringLiteral(": ") + r.field +
                         QStringLiteral(" ") + r.description;
        messages::information(QStringLiteral("Tolvane"),
                              QStringLiteral("Er zijn fouten gevonden in het bestand:\r") + path +
                                  QStringLiteral("\rRecords met fouten zijn niet verwerkt.\n\n") +
                                  lines.join(u'\n'));
    }
    if (const Status s = m_leden.refreshleden(); !s)
        messages::show(s.error());
    messages::applicationInformation(QStringLiteral("Aantal verwerkte records: ") +
                                     QString::number(read->groups + read->members));
}

void TfrmBeheerGewijzigdeRecords::markHandled()
{
    if (!MessageService::instance().askYesNo(
            QStringLiteral("Alle wijzigingen op de ledenkaarten van het huidige\rbestand zullen "
                           "als afgehandeld worden beschouwd\rDoorgaan?")))
        return;
    if (const Status s = members::exchange::markAllHandled(m_leden.database()); !s) {
        messages::errorWithDetail(s.error());
        return;
    }
    if (const Status s = m_leden.refreshleden(); !s)
        messages::show(s.error());
}
