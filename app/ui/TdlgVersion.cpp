/*
 * Builds a dialog that lists newer versions as a tree, with each entry's line on top and its
 * details as children. Below the tree come a download label, a checkbox that turns off the version
 * notice, and a close button.
 */
#include "app/ui/TdlgVersion.h"

#include "app/ProgramVersion.h"
#include "core/TdmSysteem.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TdlgVersion::TdlgVersion(const QList<versioncheck::Entry>& versions, const QString& downloadAddress,
                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TdlgVersion"));
    // The title shows the running program's version as major.minor.release.
    setWindowTitle(QStringLiteral("Huidige versie Tolvane: %1.%2.%3")
                       .arg(version::major())
                       .arg(version::minor())
                       .arg(version::release()));
    auto* tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tlVersion"));
    tree->setColumnCount(1);
    tree->setHeaderLabels({QStringLiteral(
        "Er is een nieuwere versie van Tolvane beschikbaar, klik op de versie voor details")});
    for (const versioncheck::Entry& e : versions) {
        auto* top = new QTreeWidgetItem(tree, {e.line});
        for (const QString& d : e.details)
            new QTreeWidgetItem(top, {d});
    }
    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("lblDownload"));
    const QString text =
        QStringLiteral("Download laatste versie Tolvane (alleen voor helpdesk gebruikers)");
    if (downloadAddress.startsWith(QStringLiteral("https://")) ||
        downloadAddress.startsWith(QStringLiteral("http://")))
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(downloadAddress.toHtmlEscaped(), text.toHtmlEscaped()));
    else
        link->setText(text);
    link->setOpenExternalLinks(true);
    auto* ignore =
        new QCheckBox(QStringLiteral("Melding over nieuwe versie niet meer tonen"), this);
    ignore->setObjectName(QStringLiteral("cbVersion"));
    // Each toggle writes the choice to the system setting Version/IgnoreCheck at once, not when
    // the dialog closes. When instance() gives null, the choice is not stored.
    connect(ignore, &QCheckBox::toggled, this, [](bool on) {
        if (TdmSysteem* sys = TdmSysteem::instance())
            sys->systeemvar().writesysbool(QStringLiteral("Version"), QStringLiteral("IgnoreCheck"),
                                           on);
    });
    auto* ok = new QPushButton(QStringLiteral("&Sluiten"), this);
    ok->setObjectName(QStringLiteral("OkPB"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    layout->addWidget(link);
    layout->addWidget(ignore);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(520, 360);
}
