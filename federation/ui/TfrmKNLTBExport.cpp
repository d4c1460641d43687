/*
 * Dialog that exports the member list to the federation. The folder box drives the state of the
 * export button, and the browse button fills that box. The export button runs
 * federation::exportMembers with the folder and the association number, then shows the result.
 * done() saves the folder in the settings on every way the dialog closes. The long-number warning
 * is decided once, when the dialog is built.
 */
#include "federation/ui/TfrmKNLTBExport.h"

#include "app/ui/ProgressWindow.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "federation/FederationExport.h"
#include "federation/FederationSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmKNLTBExport::TfrmKNLTBExport(Database& db, tpclsysteemvar& settings, QString associationNumber,
                                 const QString& exportFolder, QWidget* parent)
    : QDialog(parent), m_db(db), m_settings(settings),
      m_associationNumber(std::move(associationNumber)), m_edtExportMap(new QLineEdit(this)),
      m_btnBrowse(new QToolButton(this)), m_lblWaarschuwing(new QLabel(this)),
      m_btnExporteren(new QPushButton(QStringLiteral("&Exporteren"), this)),
      m_btnSluiten(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    setObjectName(QStringLiteral("frmKNLTBExport"));
    setWindowTitle(QStringLiteral("Tolvane 7 - KNLTB Export"));
    m_edtExportMap->setObjectName(QStringLiteral("edtExportMap"));
    m_btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    m_lblWaarschuwing->setObjectName(QStringLiteral("lblWaarschuwing"));
    m_btnExporteren->setObjectName(QStringLiteral("btnExporteren"));
    m_btnSluiten->setObjectName(QStringLiteral("btnSluiten"));

    auto* label = new QLabel(QStringLiteral("KNLTB Export &map"), this);
    label->setBuddy(m_edtExportMap);
    m_edtExportMap->setMinimumWidth(420);
    m_btnBrowse->setText(QStringLiteral("..."));
    m_btnBrowse->setToolTip(QStringLiteral("Zoek map"));
    m_lblWaarschuwing->setText(QStringLiteral(
        "Let op: Voor een optimale uitwisseling tussen Tolvane en de KNLTB mogen de lidnummers "
        "niet langer zijn dan zes posities. Dit is momenteel niet het geval."));
    m_lblWaarschuwing->setWordWrap(true);
    m_lblWaarschuwing->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Checked against the database only here, so a change to member numbers while the dialog is
    // open does not show or hide the warning.
    m_lblWaarschuwing->setVisible(federation::hasLongMemberNumbers(m_db));
    m_btnExporteren->setDefault(true);

    auto* folder = new QHBoxLayout;
    folder->addWidget(m_edtExportMap, 1);
    folder->addWidget(m_btnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnExporteren);
    buttons->addWidget(m_btnSluiten);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(folder);
    layout->addWidget(m_lblWaarschuwing);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_edtExportMap, &QLineEdit::textChanged, this, &TfrmKNLTBExport::folderChanged);
    connect(m_btnBrowse, &QToolButton::clicked, this, &TfrmKNLTBExport::browseClicked);
    connect(m_btnExporteren, &QPushButton::clicked, this, &TfrmKNLTBExport::btnExporterenClick);
    connect(m_btnSluiten, &QPushButton::clicked, this, &QDialog::reject);

    // setText emits textChanged only when the text differs, so an empty exportFolder would leave
    // the button state unset without the explicit folderChanged() call below.
    m_edtExportMap->setText(exportFolder);
    folderChanged();
}

void TfrmKNLTBExport::folderChanged()
{
    // Surrounding quotes are stripped first, so a pasted quoted path is accepted. The button stays
    // disabled unless the text names an existing directory.
    m_btnExporteren->setEnabled(
        QFileInfo(federation::withoutQuotes(m_edtExportMap->text())).isDir());
}

void TfrmKNLTBExport::browseClicked()
{
    const QString chosen = MessageService::instance().chooseFolder(
        QStringLiteral("KNLTB Export map"), federation::withoutQuotes(m_edtExportMap->text()));
    // An empty result means the chooser was cancelled, and the box keeps its text.
    if (!chosen.isEmpty())
        m_edtExportMap->setText(chosen);
}

void TfrmKNLTBExport::btnExporterenClick()
{
    federation::ExportOptions options;
    options.folder = m_edtExportMap->text();
    options.associationNumber = m_associationNumber;
    ProgressWindow* window = ProgressWindow::shared();
    // Uses the shared progress window when one exists, and otherwise Progress::none(), so
    // exportMembers always receives a Progress.
    Progress& progress = window ? static_cast<Progress&>(*window) : Progress::none();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto report = federation::exportMembers(m_db, options, progress);
    // The cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    // On failure only the error is shown, with its detail, and no summary follows.
    if (!report) {
        messages::errorWithDetail(report.error());
        return;
    }
    // When nothing was written or refused, a no-records notice is shown first; the summary still
    // follows.
    if (report->written + report->refused == 0)
        messages::information(QStringLiteral("Tolvane"), federation::noRecordsText());
    messages::applicationInformation(federation::summary(*report));
}

// Closing with Sluiten, Escape or the window's close button all pass through done(). The folder is
// therefore stored on each close. A failed store is reported, but the dialog still closes.
void TfrmKNLTBExport::done(int result)
{
    const QString folder = federation::withoutQuotes(m_edtExportMap->text());
    if (const Status s = federation::storeExportFolder(m_settings, folder); !s)
        messages::show(s.error());
    QDialog::done(result);
}
