#include "federation/ui/TfrmKNLTBImport.h"

#include "app/ui/ProgressWindow.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "federation/Bondsimport.h"
#include "federation/KNLTBVereniging.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmKNLTBImport::TfrmKNLTBImport(Database& db, QString verenigingsnummer, QString exportmap,
                                 QWidget* parent)
    : QDialog(parent), m_db(db), m_verenigingsnummer(std::move(verenigingsnummer)),
      m_exportmap(std::move(exportmap)), m_edtImportBestand(new QLineEdit(this)),
      m_btnBladeren(new QToolButton(this)),
      m_btnImporteren(new QPushButton(QStringLiteral("&Importeren"), this)),
      m_btnSluiten(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    setObjectName(QStringLiteral("frmKNLTBImport"));
    setWindowTitle(QStringLiteral("Tolvane 7 - KNLTB Import"));
    m_edtImportBestand->setObjectName(QStringLiteral("edtImportBestand"));
    m_btnBladeren->setObjectName(QStringLiteral("btnBladeren"));
    m_btnImporteren->setObjectName(QStringLiteral("btnImporteren"));
    m_btnSluiten->setObjectName(QStringLiteral("btnSluiten"));

    auto* label = new QLabel(QStringLiteral("KNLTB Import &bestand"), this);
    label->setBuddy(m_edtImportBestand);
    m_edtImportBestand->setMinimumWidth(420);
    m_btnBladeren->setText(QStringLiteral("..."));
    m_btnBladeren->setToolTip(QStringLiteral("Zoek bestand"));
    m_btnImporteren->setDefault(true);

    auto* bestand = new QHBoxLayout;
    bestand->addWidget(m_edtImportBestand, 1);
    bestand->addWidget(m_btnBladeren);
    auto* knoppen = new QHBoxLayout;
    knoppen->addStretch();
    knoppen->addWidget(m_btnImporteren);
    knoppen->addWidget(m_btnSluiten);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(bestand);
    layout->addStretch();
    layout->addLayout(knoppen);

    connect(m_edtImportBestand, &QLineEdit::textChanged, this, &TfrmKNLTBImport::bestandGewijzigd);
    connect(m_btnBladeren, &QToolButton::clicked, this, &TfrmKNLTBImport::btnBladerenClick);
    connect(m_btnImporteren, &QPushButton::clicked, this, &TfrmKNLTBImport::btnImporterenClick);
    connect(m_btnSluiten, &QPushButton::clicked, this, &QDialog::reject);

    m_edtImportBestand->setText(QDir::toNativeSeparators(
        federation::standaardRetourbestand(m_exportmap, m_verenigingsnummer)));
    bestandGewijzigd();
}

void TfrmKNLTBImport::bestandGewijzigd()
{
    m_btnImporteren->setEnabled(
        QFileInfo(federation::zonderAanhalingstekens(m_edtImportBestand->text())).isFile());
}

void TfrmKNLTBImport::btnBladerenClick()
{
    // The federation names its files Ret<number>.txt; the chooser finds them in any case.
    const QString gekozen = MessageService::instance().chooseOpenFile(
        QStringLiteral("KNLTB Import bestand"), m_exportmap,
        QStringLiteral("KNLTB import betanden (ret99999.txt) (ret*.txt);;"
                       "Tekst bestanden (*.txt);;Alle bestanden (*)"));
    if (!gekozen.isEmpty())
        m_edtImportBestand->setText(QDir::toNativeSeparators(gekozen));
}

void TfrmKNLTBImport::btnImporterenClick()
{
    ProgressWindow* venster = ProgressWindow::shared();
    Progress& progress = venster ? static_cast<Progress&>(*venster) : Progress::none();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto verslag =
        federation::importeer(m_db, federation::zonderAanhalingstekens(m_edtImportBestand->text()),
                              m_verenigingsnummer, progress);
    QApplication::restoreOverrideCursor();
    if (naImport)
        naImport();
    if (!verslag) {
        messages::errorWithDetail(verslag.error());
        return;
    }
    messages::information(QStringLiteral("Tolvane"), federation::samenvatting(*verslag));
}
