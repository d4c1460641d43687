/*
 * Builds a frameless box with the program name in large bold type, the version, a loading line,
 * and a hidden last-used line and close button. showAsInformation turns the same dialog into a
 * framed, modal information window by swapping which of these lines are visible.
 */
#include "app/ui/TIntroDlg.h"

#include "app/ProgramVersion.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TIntroDlg::TIntroDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_loading(new QLabel(this)),
      m_lastUsed(new QLabel(this)), m_close(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    setObjectName(QStringLiteral("TIntroDlg"));
    auto* name = new QLabel(QStringLiteral("Tolvane"), this);
    QFont big = name->font();
    // The name gets three times the default point size, so a 9-point font becomes 27.
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    auto* versionLine = new QLabel(QStringLiteral("Versie: ") + version::text(), this);
    versionLine->setObjectName(QStringLiteral("lblVersie"));
    versionLine->setAlignment(Qt::AlignCenter);
    m_loading->setObjectName(QStringLiteral("lblLaden"));
    m_loading->setText(QStringLiteral("bezig met laden..."));
    m_loading->setAlignment(Qt::AlignCenter);
    m_lastUsed->setObjectName(QStringLiteral("lblLaatstGebruikt"));
    m_lastUsed->setAlignment(Qt::AlignCenter);
    // Hidden in splash use, where only the loading line shows; showAsInformation reveals it.
    m_lastUsed->hide();
    m_close->setObjectName(QStringLiteral("btnSluiten"));
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(name);
    layout->addWidget(versionLine);
    layout->addSpacing(12);
    layout->addWidget(m_loading);
    layout->addWidget(m_lastUsed);
    layout->addWidget(m_close, 0, Qt::AlignCenter);
}

void TIntroDlg::showAsInformation(const QString& lastUsed)
{
    // Replacing the flags brings back the normal frame and title bar. Qt hides a widget whose
    // window flags change, so the exec below shows it again.
    setWindowFlags(Qt::Dialog);
    setWindowTitle(QStringLiteral("Info"));
    m_loading->hide();
    m_lastUsed->setText(QStringLiteral("Laatst gebruikt op: ") + lastUsed);
    m_lastUsed->show();
    m_close->show();
    // Blocks until the close button accepts the dialog.
    exec();
}
