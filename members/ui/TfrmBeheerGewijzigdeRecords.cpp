/*
 * Offers three actions on the exchange of changed member records: writing a file set of members to
 * a folder, reading such a file back (optionally printing it and then processing it), and marking
 * every change as handled. Each action gathers its options on a TUserDlg page or through a yes/no
 * question. It then runs the matching members::exchange call under a wait cursor with the shared
 * progress window, and reports either the error detail or a count. The folder box starts from the
 * stored Paden/Wyz setting, and reading and marking refresh the members afterwards.
 */
#include "members/ui/TfrmBeheerGewijzigdeRecords.h"

#include "app/ui/ProgressWindow.h"
#include "app/ui/TUserDlg.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "members/ChangedRecords.h"
#include "members/Groepen.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "members/ui/TSelOptDlg.h"
#include "reports/ReportRecords.h"
#include "reports/ui/PrintOptionsPage.h"
#include "reports/ui/TPrintDlg.h"
#include "reports/ui/TPrintingDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Falls back to Progress::none when there is no shared progress window, so every exchange call
// gets a progress object to report to.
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
    auto* write = new QPushButton(QStringLiteral("&Bestand met gewijzigde records aanmaken"), this);
    write->setObjectName(QStringLiteral("btnAanmaken"));
    auto* read =
        new QPushButton(QStringLiteral("&Inlezen van een bestand met gewijzigde records"), this);
    read->setObjectName(QStringLiteral("btnInlezen"));
    auto* handled =
        new QPushButton(QStringLiteral("&Alle wijzigingen als afgehandeld beschouwen"), this);
    handled->setObjectName(QStringLiteral("btnAfgehandeld"));
    auto* close = new QPushButton(QStringLiteral("&Sluiten"), this);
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
    // An empty setting starts the folder box at the user's home folder.
    return stored.isEmpty() ? QDir::homePath() : stored;
}

namespace {

// A folder box with "..." that searches the existing folders.
QLineEdit* folderBox(QWidget* page, QLayout* layout, const QString& start)
{
    // The search button changes the box only when a folder was chosen. The layout is cast to a
    // QVBoxLayout, so callers must pass one.
    auto* box = new QLineEdit(start, page);
    box->setObjectName(QStringLiteral("edtMap"));
    auto* search = new QToolButton(page);
    search->setObjectName(QStringLiteral("btnZoekPad"));
    search->setText(QStringLiteral("..."));
    search->setToolTip(QStringLiteral("Zoek pad"));
    search->setStatusTip(QStringLiteral("Zoeken in de bestaande directory-structuur"));
    QObject::connect(search, &QToolButton::clicked, page, [box] {
        const QString chosen =
            MessageService::instance().chooseFolder(QStringLiteral("Zoek pad"), box->text());
        if (!chosen.isEmpty())
            box->setText(QDir::toNativeSeparators(chosen));
    });
    auto* row = new QHBoxLayout;
    row->addWidget(box, 1);
    row->addWidget(search);
    static_cast<QVBoxLayout*>(layout)->addLayout(row);
    return box;
}

// Adds a radio button both to the group, under the given id, and to the box's layout. Callers read
// the ids back through checkedId, and the box must already have a layout.
QRadioButton* choice(const char* text, const char* name, QButtonGroup* group, int id,
                     QGroupBox* box, const char* longHint = nullptr)
{
    auto* b = new QRadioButton(QString::fromUtf8(text), box);
    b->setObjectName(QString::fromLatin1(name));
    if (longHint)
        b->setStatusTip(QString::fromUtf8(longHint));
    group->addButton(b, id);
    box->layout()->addWidget(b);
    return b;
}

} // namespace

void TfrmBeheerGewijzigdeRecords::writeFile()
{
    const QString caption = QStringLiteral("Aanmaken bestand met gewijzigde records");
    TUserDlg dlg(this);
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("De bestandenset wordt weggeschreven naar"), page));
    QLineEdit* map = folderBox(page, l, folder());

    auto* velden = new QGroupBox(QStringLiteral("Velden"), page);
    velden->setObjectName(QStringLiteral("rgVelden"));
    new QVBoxLayout(velden);
    auto* veldKeuze = new QButtonGroup(velden);
    choice("Alle &velden", "rbAlleVelden", veldKeuze, 0, velden)->setChecked(true);
    choice("&Persoonsvelden", "rbPersoonsvelden", veldKeuze, 1, velden,
           "In het menu Bestand/Veldbeheer voor uitwisseling kunt u aangeven welke velden de "
           "persoonsvelden zijn");

    auto* selectie = new QGroupBox(QStringLiteral("Ledenselectie"), page);
    selectie->setObjectName(QStringLiteral("gbLedenselectie"));
    auto* selectieNaam = new QLabel(selectie);
    selectieNaam->setObjectName(QStringLiteral("lblSelectie"));
    auto* selectieKnop = new QPushButton(QStringLiteral(" ..."), selectie);
    selectieKnop->setObjectName(QStringLiteral("btnSelectie"));
    selectieKnop->setToolTip(QStringLiteral("Een andere ledenselectie kiezen"));
    auto* sl = new QHBoxLayout(selectie);
    sl->addWidget(selectieNaam, 1);
    sl->addWidget(selectieKnop);
    // The selection starts as standard selection 1 over the member selection fields. If either
    // lookup yields nothing, the default selection is kept.
    selections::Chosen chosen;
    if (auto fields = members::selectieVelden(m_leden))
        if (auto standard = selections::standard(m_leden.database(), 1, *fields))
            chosen = *standard;
    selectieNaam->setText(chosen.name);
    // A choice made here is written back into chosen, which the write options take once the page
    // is confirmed. A cancelled selection dialog keeps the previous selection.
    connect(selectieKnop, &QPushButton::clicked, &dlg, [&] {
        if (auto other = TSelOptDlg::askMemberSelection(m_leden, &dlg)) {
            chosen = *other;
            selectieNaam->setText(chosen.name);
        }
    });

    auto* records = new QGroupBox(QStringLiteral("Records"), page);
    records->setObjectName(QStringLiteral("rgRecords"));
    new QVBoxLayout(records);
    auto* recordKeuze = new QButtonGroup(records);
    const char* recordHint =
        "Alle records, of alleen de gewijzigde records van de opgegeven selectie";
    choice("Alle &records", "rbAlleRecords", recordKeuze, 0, records, recordHint);
    // Gewijzigde records is the default, and only id 0, Alle records, sets allRecords below.
    choice("&Gewijzigde records", "rbGewijzigdeRecords", recordKeuze, 1, records, recordHint)
        ->setChecked(true);

    auto* compressie =
        new QCheckBox(QStringLiteral("De bestandenset zal worden gecomprimeerd"), page);
    compressie->setObjectName(QStringLiteral("cbCompressie"));
    // The compression box starts from the stored Compressie/Wyz setting, which is written back
    // only after a successful write.
    compressie->setChecked(
        m_settings.readsysbool(QStringLiteral("Compressie"), QStringLiteral("Wyz")));

    auto* keuzes = new QHBoxLayout;
    keuzes->addWidget(velden);
    keuzes->addWidget(records);
    l->addLayout(keuzes);
    l->addWidget(selectie);
    l->addWidget(compressie);
    dlg.addPage(caption, page);
    // Nothing is written when the page is not confirmed.
    if (!dlg.showPage(caption))
        return;

    // The typed folder gets forward slashes and loses its trailing slashes, but a size-one path is
    // kept. For example, /home/x// becomes /home/x, while / stays as it is.
    QString chosenFolder = QDir::fromNativeSeparators(map->text().trimmed());
    while (chosenFolder.size() > 1 && chosenFolder.endsWith(u'/'))
        chosenFolder.chop(1);
    // An empty box, or a path that is not an existing folder, stops the action before anything is
    // written.
    if (chosenFolder.isEmpty() || !QFileInfo(chosenFolder).isDir()) {
        messages::show(QStringLiteral("Directory bestaat niet."));
        return;
    }
    members::exchange::WriteOptions o;
    o.folder = chosenFolder;
    // The button ids map straight onto the options: records id 0 means all records, and fields id
    // 1 means only the person fields.
    o.allRecords = recordKeuze->checkedId() == 0;
    o.personFields = veldKeuze->checkedId() == 1;
    o.selection = chosen;
    // The cursor is restored right after the call and before any message, so message boxes are not
    // shown under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto written = members::exchange::writeFile(m_leden, o, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!written) {
        messages::errorWithDetail(written.error());
        return;
    }
    (void)m_settings.writesysstring(QStringLiteral("Paden"), QStringLiteral("Wyz"), chosenFolder);
    (void)m_settings.writesysbool(QStringLiteral("Compressie"), QStringLiteral("Wyz"),
                                  compressie->isChecked());
    // Folder and compression are stored only after success, so a failed write leaves the previous
    // settings. The count comes from the write result.
    messages::information(QStringLiteral("Info"), QStringLiteral("Aantal verwerkte records: ") +
                                                      QString::number(written->count));
}

void TfrmBeheerGewijzigdeRecords::readFile()
{
    // Reading goes ahead only when the user confirms that a backup is arranged. Answering no shows
    // advice and stops.
    if (!MessageService::instance().askYesNo(QStringLiteral(
            "Het is aan te bevelen vooraf een backup te maken.\rIs dat geregeld?"))) {
        messages::information(
            QStringLiteral("Advies"),
            QStringLiteral("Sluit het ledenscherm en kies de optie\rBackup van het menu Bestand"));
        return;
    }
    const QString caption = QStringLiteral("Inlezen bestand met gewijzigde records");
    TUserDlg dlg(this);
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("De bestandenset wordt ingelezen van"), page));
    QLineEdit* map = folderBox(page, l, folder());
    auto* acties = new QGroupBox(QStringLiteral("Te ondernemen acties"), page);
    acties->setObjectName(QStringLiteral("gbActies"));
    auto* afdrukken = new QCheckBox(QStringLiteral("Inhoud van bestand afdrukken"), acties);
    afdrukken->setObjectName(QStringLiteral("cbAfdrukken"));
    auto* verwerken = new QCheckBox(
        QStringLiteral(
            "Bestand verwerken (de verwerkte wijzigingen worden als afgehandeld beschouwd)"),
        acties);
    verwerken->setObjectName(QStringLiteral("cbVerwerken"));
    verwerken->setChecked(true);
    auto* al = new QVBoxLayout(acties);
    al->addWidget(afdrukken);
    al->addWidget(verwerken);
    l->addWidget(acties);
    dlg.addPage(caption, page);
    if (!dlg.showPage(caption))
        return;

    // The file dialog starts in the folder typed on the page and offers only XML files. An empty
    // path ends the action.
    const QString path = MessageService::instance().chooseOpenFile(
        caption, QDir::fromNativeSeparators(map->text().trimmed()),
        QStringLiteral("XML-bestanden (*.xml *.XML)"));
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        messages::show(QStringLiteral("LeesWyzFt"));
        return;
    }
    // Printing reads the file separately without processing it (see printContents) and happens
    // before processing. With processing unchecked, the action ends after the print.
    if (afdrukken->isChecked())
        printContents(path);
    if (!verwerken->isChecked())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The third argument true processes the file, whereas printContents passes false to only read
    // it. Refused records come back in the result and are reported below.
    auto read = members::exchange::readFile(m_leden.database(), path, true, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!read) {
        messages::errorWithDetail(read.error());
        return;
    }
    // Refused records are announced first and listed only if the print options are confirmed. The
    // job goes to the screen unless the options change that.
    if (!read->refused.isEmpty()) {
        messages::information(QStringLiteral("Tolvane"),
                              QStringLiteral("Er zijn fouten gevonden in het bestand:\r") + path +
                                  QStringLiteral("\rRecords met fouten zijn niet verwerkt."));
        PrintJob job;
        job.ctitel = QString::fromLatin1(members::exchange::kRefusalList);
        job.cselnaam = QStringLiteral("Tabel: LEDEN ") + path;
        job.nprintmode = PrintJob::Output::Screen;
        if (printoptions::ask(this, QStringLiteral("Afdrukken van fouten in importbestand"), job)) {
            TableRecords errors = members::exchange::refusalRecords(read->refused);
            TPrintingDlg::printList(this, job, errors);
        }
    }
    // The members are refreshed after processing even when some records were refused. A failed
    // refresh is shown, but the count still follows.
    if (const Status s = m_leden.refreshleden(); !s)
        messages::show(s.error());
    // The count is the groups plus the members read from the file.
    messages::applicationInformation(QStringLiteral("Aantal verwerkte records: ") +
                                     QString::number(read->groups + read->members));
}

void TfrmBeheerGewijzigdeRecords::printContents(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Reads without processing, only to get the rows. A file with no valid rows is reported and
    // nothing is printed.
    auto read = members::exchange::readFile(m_leden.database(), path, false, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!read) {
        messages::errorWithDetail(read.error());
        return;
    }
    if (read->rows.isEmpty()) {
        messages::show(QStringLiteral("Geen (geldige) ledenrecords"));
        return;
    }
    TableRecords records = members::exchange::fileRecords(read->rows);
    // The print dialog gets a pointer to a local, which lives until exec returns here.
    TPrintDlg dlg(m_leden, m_settings, TPrintDlg::Mode::Changes, this);
    dlg.setRecords(&records);
    dlg.exec();
}

void TfrmBeheerGewijzigdeRecords::markHandled()
{
    // After confirmation, all changes are marked in one call on the database, and the members are
    // then refreshed; a failed refresh is only shown.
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
