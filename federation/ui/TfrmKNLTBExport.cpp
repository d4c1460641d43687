#include "federation/ui/TfrmKNLTBExport.h"

#include "app/ui/ProgressWindow.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "federation/Bondsexport.h"
#include "federation/KNLTBVereniging.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmKNLTBExport::TfrmKNLTBExport(Database& db, tpclsysteemvar& settings, QString verenigingsnummer,
                                 const QString& exportmap, QWidget* parent)
    : QDialog(parent), m_db(db), m_settings(settings),
      m_verenigingsnummer(std::move(verenigingsnummer)), m_edtExportMap(new QLineEdit(this)),
      m_btnBladeren(new QToolButton(this)), m_lblWaarschuwing(new QLabel(this)),
      m_btnExporteren(new QPushButton(QStringLiteral("&Exporteren"), this)),
      m_btnSluiten(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    setObjectName(QStringLiteral("frmKNLTBExport"));
    setWindowTitle(QStringLiteral("Tolvane 7 - KNLTB Export"));
    m_edtExportMap->setObjectName(QStringLiteral("edtExportMap"));
    m_btnBladeren->setObjectName(QStringLiteral("btnBladeren"));
    m_lblWaarschuwing->setObjectName(QStringLiteral("lblWaarschuwing"));
    m_btnExporteren->setObjectName(QStringLiteral("btnExporteren"));
    m_btnSluiten->setObjectName(QStringLiteral("btnSluiten"));

    auto* label = new QLabel(QStringLiteral("KNLTB Export &map"), this);
    label->setBuddy(m_edtExportMap);
    m_edtExportMap->setMinimumWidth(420);
    m_btnBladeren->setText(QStringLiteral("..."));
    m_btnBladeren->setToolTip(QStringLiteral("Zoek map"));
    m_lblWaarschuwing->setText(QStringLiteral(
        "Let op: Voor een optimale uitwisseling tussen Tolvane en de KNLTB mogen de lidnummers "
        "niet langer zijn dan zes posities. Dit is momenteel niet het geval."));
    m_lblWaarschuwing->setWordWrap(true);
    m_lblWaarschuwing->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_lblWaarschuwing->setVisible(federation::langeLidnummers(m_db));
    m_btnExporteren->setDefault(true);

    auto* map = new QHBoxLayout;
    map->addWidget(m_edtExportMap, 1);
    map->addWidget(m_btnBladeren);
    auto* knoppen = new QHBoxLayout;
    knoppen->addStretch();
    knoppen->addWidget(m_btnExporteren);
    knoppen->addWidget(m_btnSluiten);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(map);
    layout->addWidget(m_lblWaarschuwing);
    layout->addStretch();
    layout->addLayout(knoppen);

    connect(m_edtExportMap, &QLineEdit::textChanged, this, &TfrmKNLTBExport::mapGewijzigd);
    connect(m_btnBladeren, &QToolButton::clicked, this, &TfrmKNLTBExport::btnBladerenClick);
    connect(m_btnExporteren, &QPushButton::clicked, this, &TfrmKNLTBExport::btnExporterenClick);
    connect(m_btnSluiten, &QPushButton::clicked, this, &QDialog::reject);

    m_edtExportMap->setText(exportmap);
    mapGewijzigd();
}

void TfrmKNLTBExport::mapGewijzigd()
{
    m_btnExporteren->setEnabled(
        QFileInfo(federation::zonderAanhalingstekens(m_edtExportMap->text())).isDir());
}

void TfrmKNLTBExport::btnBladerenClick()
{
    const QString gekozen = MessageService::instance().chooseFolder(
        QStringLiteral("KNLTB Export map"),
        federation::zonderAanhalingstekens(m_edtExportMap->text()));
    if (!gekozen.isEmpty())
        m_edtExportMap->setText(gekozen);
}

void TfrmKNLTBExport::btnExporterenClick()
{
    federation::ExportOpties opties;
    opties.map = m_edtExportMap->text();
    opties.verenigingsnummer = m_verenigingsnummer;
    ProgressWindow* venster = ProgressWindow::shared();
    Progress& progress = venster ? static_cast<Progress&>(*venster) : Progress::none();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto verslag = federation::exporteer(m_db, opties, progress);
    QApplication::restoreOverrideCursor();
    if (!verslag) {
        messages::errorWithDetail(verslag.error());
        return;
    }
    if (verslag->geschreven + verslag->afgekeurd == 0)
        messages::information(QStringLiteral("Tolvane"), federation::geenRecordsTekst());
    messages::applicationInformation(federation::samenvatting(*verslag));
}

void TfrmKNLTBExport::done(int result)
{
    const QString map = federation::zonderAanhalingstekens(m_edtExportMap->text());
    if (const Status s = federation::bewaarExportmap(m_settings, map); !s)
        messages::show(s.error());
    QDialog::done(result);
}
