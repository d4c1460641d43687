/*
 * Edits the name and address tied to a member's IBAN in the AfwAdres dataset, on a page of the
 * user dialog. Each keystroke is written straight into the dataset by invoer, without its rules,
 * except for a valid postcode. A valid postcode goes through setValue so that it takes its stored
 * form and brings its place, and the fields are then filled again with vul. Focus-out rules
 * capitalise the street and question an invalid postcode. bewerk opens the address through the
 * card, shows the dialog, drops a leftover edit and reads the address again.
 */
#include "members/ui/TAfwAdresPage.h"

#include "app/ui/TUserDlg.h"
#include "core/CachedDataset.h"
#include "core/Messages.h"
#include "members/Ledenkaart.h"
#include "members/MemberRules.h"
#include "members/TdmLeden.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kPagina = QStringLiteral("Afwijkende NAW gegevens");
}

TAfwAdresPage::TAfwAdresPage(Ledenkaart& kaart, QWidget* parent)
    : QWidget(parent), m_kaart(kaart), m_iban(new QLabel(this))
{
    setObjectName(QStringLiteral("AfwAdresPage"));
    m_iban->setObjectName(QStringLiteral("AfwBgnummerFT"));
    auto* kop = new QHBoxLayout;
    kop->addWidget(new QLabel(QStringLiteral("NAW gegevens horende bij IBAN"), this));
    kop->addWidget(m_iban);
    kop->addStretch();
    auto* form = new QFormLayout;
    // Each field's column, label, maximum length and whether it is upper-cased while typing.
    const struct
    {
        const char* veld;
        const char* label;
        int lengte;
        bool hoofdletters;
    } velden[] = {{"NAAM", "Naam", 28, false},        {"STRAAT", "Straat", 40, false},
                  {"HUISNUMMER", "Nummer", 5, false}, {"TOEVOEGING", "Toevoeging", 6, false},
                  {"POSTCODE", "Postcode", 7, true},  {"PLAATS", "Plaats", 24, true}};
    for (const auto& v : velden) {
        auto* e = new QLineEdit(this);
        const QString veld = QString::fromLatin1(v.veld);
        e->setObjectName(QStringLiteral("Afw") + veld);
        e->setMaxLength(v.lengte);
        const bool hoofd = v.hoofdletters;
        connect(e, &QLineEdit::textEdited, this, [this, e, veld, hoofd](const QString& t) {
            // setText moves the cursor to the end, so its position is saved and restored.
            if (hoofd && t != t.toUpper()) {
                const int c = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(c);
            }
            invoer(veld, e->text());
        });
        // The page watches each field's focus-out for the street and postcode rules.
        e->installEventFilter(this);
        form->addRow(QString::fromLatin1(v.label), e);
        m_velden << qMakePair(veld, e);
    }
    auto* del = new QPushButton(QStringLiteral("&Verwijderen"), this);
    del->setObjectName(QStringLiteral("AfwAdresDelPB"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kop);
    layout->addLayout(form);
    auto* onder = new QHBoxLayout;
    onder->addStretch();
    onder->addWidget(del);
    layout->addLayout(onder);
    // The button only works when the page sits in a TUserDlg; otherwise the click does nothing.
    connect(del, &QPushButton::clicked, this, [this] {
        if (auto* dlg = qobject_cast<TUserDlg*>(window()))
            verwijder(*dlg);
    });
    vul();
}

QLineEdit* TAfwAdresPage::veld(const QString& field) const
{
    for (const auto& [naam, e] : m_velden)
        if (naam == field)
            return e;
    return nullptr;
}

void TAfwAdresPage::vul()
{
    const CachedDataset& afw = m_kaart.dm().AfwAdres();
    m_bijwerken = true;
    m_iban->setText(afw.value(QStringLiteral("BGNUMMER")).toString());
    for (const auto& [naam, e] : m_velden) {
        const QString t = afw.value(naam).toString();
        // A field that has focus is left alone, so a refresh never overwrites what the user is
        // typing.
        if (e->text() != t && !e->hasFocus())
            e->setText(t);
    }
    m_bijwerken = false;
}

void TAfwAdresPage::invoer(const QString& field, const QString& text)
{
    // m_bijwerken is set while the page writes its own fields, so invoer ignores input during that
    // time.
    if (m_bijwerken)
        return;
    TdmLeden& dm = m_kaart.dm();
    CachedDataset& afw = dm.AfwAdres();
    // Typing while the dataset is not in edit is not stored.
    if (!afw.isEditing())
        return;
    // The house number is stored as an integer; text that is not a number, including empty text,
    // stores null.
    if (field == u"HUISNUMMER") {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (const Status s = dm.zetZonderRegels(afw, field, ok ? QVariant(n) : QVariant()); !s)
            messages::show(s.error());
        return;
    }
    // Only with postcode checking on and a valid postcode. If setValue fails, nothing is stored
    // and no message is shown.
    if (field == u"POSTCODE" && m_kaart.postcodecontrole() && !text.trimmed().isEmpty() &&
        members::isgeldigepostcode(text)) {
        // A valid postcode takes its stored form and brings its place.
        if (afw.setValue(field, text).ok()) {
            vul();
            // vul skips the focused postcode field, so its normalised value is put in here with
            // input ignored.
            if (QLineEdit* pc = veld(field); pc && pc->text() != afw.value(field).toString()) {
                m_bijwerken = true;
                pc->setText(afw.value(field).toString());
                m_bijwerken = false;
            }
        }
        return;
    }
    // Every other field, and a postcode that is not checked or not valid, is stored as typed.
    if (const Status s = dm.zetZonderRegels(afw, field, text); !s)
        messages::show(s.error());
}

bool TAfwAdresPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return QWidget::eventFilter(watched, event);
    const auto reden = static_cast<QFocusEvent*>(event)->reason();
    // Switching windows or opening a popup does not count as leaving the field.
    if (reden == Qt::ActiveWindowFocusReason || reden == Qt::PopupFocusReason)
        return QWidget::eventFilter(watched, event);
    if (watched == veld(QStringLiteral("STRAAT"))) {
        QLineEdit* e = veld(QStringLiteral("STRAAT"));
        const QString t = members::eerstehoofdletter(e->text());
        if (t != e->text()) {
            e->setText(t);
            // setText does not emit textEdited, so the capitalised street is stored explicitly.
            invoer(QStringLiteral("STRAAT"), t);
        }
    } else if (watched == veld(QStringLiteral("POSTCODE")) && m_kaart.postcodecontrole()) {
        QLineEdit* e = veld(QStringLiteral("POSTCODE"));
        if (!members::isgeldigepostcode(e->text())) {
            if (messages::ask(
                    QStringLiteral("Ongeldige Nederlandse postcode ingegeven. Doorgaan"))) {
                // The focus change is deferred to the event loop so that the focus move in
                // progress does not override it.
                if (QLineEdit* plaats = veld(QStringLiteral("PLAATS")))
                    QTimer::singleShot(0, plaats, [plaats] { plaats->setFocus(); });
            } else {
                QTimer::singleShot(0, e, [e] { e->setFocus(); });
            }
        }
    }
    // The event is always passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

bool TAfwAdresPage::okCheck()
{
    // Writes every field's current text again before the card checks the address.
    for (const auto& [naam, e] : m_velden)
        invoer(naam, e->text());
    const Status s = m_kaart.afwijkendAdresOk();
    if (!s) {
        messages::show(s.error());
        // On a failed check the dialog stays open with the street focused.
        if (QLineEdit* straat = veld(QStringLiteral("STRAAT")))
            straat->setFocus();
        return false;
    }
    return true;
}

void TAfwAdresPage::verwijder(TUserDlg& dlg)
{
    CachedDataset& afw = m_kaart.dm().AfwAdres();
    if (messages::ask(QStringLiteral("Werkelijk verwijderen"))) {
        // Edit state means the address was already stored; an inserted, unsaved row is discarded
        // by cancel alone.
        const bool opgeslagen = afw.state() == CachedDataset::State::Edit;
        // Pending changes are dropped first, so that remove acts on the stored row.
        afw.cancel();
        if (opgeslagen) {
            if (const Status s = afw.remove(); !s)
                messages::show(s.error());
            else
                m_kaart.afwijkendAdresBewaard();
        }
    } else {
        // Declining still drops the edits, and the dialog closes either way.
        afw.cancel();
    }
    dlg.reject();
}

bool TAfwAdresPage::bewerk(Ledenkaart& kaart, QWidget* parent)
{
    // When the address cannot be opened, the message is shown and the dialog never appears.
    if (const Status s = kaart.afwijkendAdresOpenen(); !s) {
        messages::show(s.error());
        return false;
    }
    TUserDlg dlg(parent);
    auto* page = new TAfwAdresPage(kaart, &dlg);
    dlg.addPage(kPagina, page);
    dlg.setOkCheck([page] { return page->okCheck(); });
    const bool ok = dlg.showPage(kPagina);
    CachedDataset& afw = kaart.dm().AfwAdres();
    // An edit still open when the dialog closes is dropped.
    if (afw.isEditing())
        afw.cancel();
    // The page reads the address again when it opens next; a failure here keeps the old rows.
    (void)afw.refresh();
    return ok;
}
