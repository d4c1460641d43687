/*
 * Dialog that reads the federation's return file into the database. The file box starts at the
 * return file derived from the export folder and the association number, and its text decides
 * whether the import button is enabled. The import button runs federation::importReturnFile with
 * progress and a wait cursor. Each run sets a flag that the caller reads through membersChanged()
 * after the dialog closes.
 */
#include "federation/ui/TfrmKNLTBImport.h"

#include "app/ui/ProgressWindow.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "federation/FederationImport.h"
#include "federation/FederationSettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmKNLTBImport::TfrmKNLTBImport(Database& db, QString associationNumber, QString exportFolder,
                                 QWidget* parent)
    : QDialog(parent), m_db(db), m_associationNumber(std::move(associationNumber)),
      m_exportFolder(std::move(exportFolder)), m_edtImportBestand(new QLineEdit(this)),
      m_btnBrowse(new QToolButton(this)),
      m_btnImporteren(new QPushButton(QStringLiteral("&Importeren"), this)),
      m_btnSluiten(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    setObjectName(QStringLiteral("frmKNLTBImport"));
    setWindowTitle(QStringLiteral("Tolvane 7 - KNLTB Import"));
    m_edtImportBestand->setObjectName(QStringLiteral("edtImportBestand"));
    m_btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    m_btnImporteren->setObjectName(QStringLiteral("btnImporteren"));
    m_btnSluiten->setObjectName(QStringLiteral("btnSluiten"));

    auto* label = new QLabel(QStringLiteral("KNLTB Import &bestand"), this);
    label->setBuddy(m_edtImportBestand);
    m_edtImportBestand->setMinimumWidth(420);
    m_btnBrowse->setText(QStringLiteral("..."));
    m_btnBrowse->setToolTip(QStringLiteral("Zoek bestand"));
    m_btnImporteren->setDefault(true);

    auto* file = new QHBoxLayout;
    file->addWidget(m_edtImportBestand, 1);
    file->addWidget(m_btnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnImporteren);
    buttons->addWidget(m_btnSluiten);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(file);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_edtImportBestand, &QLineEdit::textChanged, this, &TfrmKNLTBImport::fileChanged);
    connect(m_btnBrowse, &QToolButton::clicked, this, &TfrmKNLTBImport::browseClicked);
    connect(m_btnImporteren, &QPushButton::clicked, this, &TfrmKNLTBImport::btnImporterenClick);
    connect(m_btnSluiten, &QPushButton::clicked, this, &QDialog::reject);

    // The default path comes from federation::defaultReturnFile and is shown with native
    // separators. fileChanged() is called directly because setText emits no textChanged when the
    // text is unchanged, for example when it is empty.
    m_edtImportBestand->setText(QDir::toNativeSeparators(
        federation::defaultReturnFile(m_exportFolder, m_associationNumber)));
    fileChanged();
}

void TfrmKNLTBImport::fileChanged()
{
    // Quotes are stripped before the check, and the button is enabled only when the text names an
    // existing file, not a directory.
    m_btnImporteren->setEnabled(
        QFileInfo(federation::withoutQuotes(m_edtImportBestand->text())).isFile());
}

void TfrmKNLTBImport::browseClicked()
{
    // The federation names its files Ret<number>.txt; the chooser finds them in any case.
    const QString chosen = MessageService::instance().chooseOpenFile(
        QStringLiteral("KNLTB Import bestand"), m_exportFolder,
        QStringLiteral("KNLTB import betanden (ret99999.txt) (ret*.txt);;"
                       "Tekst bestanden (*.txt);;Alle bestanden (*)"));
    // A cancelled chooser returns an empty string and leaves the box as it was.
    if (!chosen.isEmpty())
        m_edtImportBestand->setText(QDir::toNativeSeparators(chosen));
}

void TfrmKNLTBImport::btnImporterenClick()
{
    ProgressWindow* window = ProgressWindow::shared();
    // Falls back to Progress::none() when no shared progress window exists.
    Progress& progress = window ? static_cast<Progress&>(*window) : Progress::none();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The path is passed without quotes, together with the association number the file is read
    // for.
    const auto report = federation::importReturnFile(
        m_db, federation::withoutQuotes(m_edtImportBestand->text()), m_associationNumber, progress);
    QApplication::restoreOverrideCursor();
    // Set before the result is checked, so a failed run also makes membersChanged() true and the
    // caller rereads its member caches after any attempt.
    m_membersChanged = true;
    if (!report) {
        messages::errorWithDetail(report.error());
        return;
    }
    // A successful run ends with its summary as an information message.
    messages::information(QStringLiteral("Tolvane"), federation::summary(*report));
}
