/*
 * Lets the user pick one saved selection, fill in the open values its prompts ask for, and keeps
 * the result for the caller. reload fetches the selections through load, refills the combo box and
 * calls selectionChosen. selectionChosen asks prompts for that selection and shows, per prompt
 * row, a label plus either a text box or a group-code combo. okPressed checks the typed values and
 * passes them by part to choose; only a success stores m_chosen, sets m_hasChosen and accepts.
 * manage opens the selection editor and reloads afterwards.
 */
#include "core/ui/TGetSelDlg.h"

#include "core/Messages.h"
#include "core/ui/TSelectieDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace selections;

TGetSelDlg::TGetSelDlg(Database& db, Mode mode, QList<Field> fields, bool groupsInUse,
                       QWidget* parent)
    : QDialog(parent), m_db(db), m_mode(mode), m_fields(std::move(fields)),
      m_groupsInUse(groupsInUse), m_names(new QComboBox(this))
{
    setObjectName(QStringLiteral("TGetSelDlg"));
    setWindowTitle(QStringLiteral("Beschikbare selecties"));
    m_names->setObjectName(QStringLiteral("SelectieCB"));
    m_groupCodes = groupCodes(db);
    auto* grid = new QGridLayout;
    // maxParts rows are built once and shown or hidden per selection; the text box and the group
    // combo share one grid cell because selectionChosen shows at most one of them.
    for (int i = 0; i < maxParts; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Prompt%1FT").arg(i + 1));
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Waarde%1SLE").arg(i + 1));
        // The filter turns the text of prompts marked upperCase into capitals as the user types.
        box->installEventFilter(this);
        auto* group = new QComboBox(this);
        group->setObjectName(QStringLiteral("Groep%1CB").arg(i + 1));
        group->addItems(m_groupCodes);
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        grid->addWidget(group, i, 1);
        m_labels << label;
        m_boxes << box;
        m_groups << group;
    }
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OkPB"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    cancel->setObjectName(QStringLiteral("AnnulerenPB"));
    auto* manageButton = new QPushButton(QStringLiteral("&Beheer"), this);
    manageButton->setObjectName(QStringLiteral("BeheerPB"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(manageButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_names);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_names, &QComboBox::currentIndexChanged, this, &TGetSelDlg::selectionChosen);
    connect(ok, &QPushButton::clicked, this, &TGetSelDlg::okPressed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(manageButton, &QPushButton::clicked, this, &TGetSelDlg::manage);
    reload();
}

void TGetSelDlg::reload()
{
    // The name to reselect after the refill: the combo's current text, or, when the combo shows
    // nothing, the name of the last accepted selection.
    const QString previous = m_names->currentText().isEmpty() ? m_lastName : m_names->currentText();
    auto rows = load(m_db, m_mode, m_groupsInUse);
    if (!rows) {
        messages::show(rows.error());
        return;
    }
    m_rows = *rows;
    {
        // Blocking signals keeps clear and addItem from calling selectionChosen on every change;
        // it runs once, below, after the current row is settled.
        QSignalBlocker block(m_names);
        m_names->clear();
        for (const Selection& s : m_rows)
            m_names->addItem(s.name, s.id);
        const int found =
            previous.isEmpty() ? -1 : m_names->findText(previous.left(60), Qt::MatchStartsWith);
        m_names->setCurrentIndex(found >= 0 ? found : 0);
    }
    selectionChosen();
}

void TGetSelDlg::selectionChosen()
{
    m_prompts.clear();
    const int row = m_names->currentIndex();
    if (row >= 0 && row < m_rows.size())
        m_prompts = prompts(m_rows[row], m_fields);
    for (int i = 0; i < maxParts; ++i) {
        const bool used = i < m_prompts.size();
        m_labels[i]->setVisible(used);
        m_boxes[i]->setVisible(used && !m_prompts[i].groupCode);
        m_groups[i]->setVisible(used && m_prompts[i].groupCode);
        if (!used)
            continue;
        m_labels[i]->setText(m_prompts[i].text);
        m_boxes[i]->clear();
        // A maxLength of 0 or less sets no limit of its own, so the box gets QLineEdit's default
        // of 32767.
        m_boxes[i]->setMaxLength(m_prompts[i].maxLength > 0 ? m_prompts[i].maxLength : 32767);
    }
    // Focus goes to the first prompt that shows a text box; group-code prompts are passed over.
    for (int i = 0; i < m_prompts.size(); ++i)
        if (m_boxes[i]->isVisibleTo(this)) {
            m_boxes[i]->setFocus();
            break;
        }
}

bool TGetSelDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    const int i = m_boxes.indexOf(box);
    if (i >= 0 && i < m_prompts.size() && event->type() == QEvent::KeyRelease &&
        m_prompts[i].upperCase) {
        const QString upper = box->text().toUpper();
        // Only a real change is written back, so a key that leaves the text as it was sets
        // nothing.
        if (upper != box->text())
            box->setText(upper);
    }
    return QDialog::eventFilter(watched, event);
}

void TGetSelDlg::okPressed()
{
    const int row = m_names->currentIndex();
    if (row < 0 || row >= m_rows.size())
        return;
    QHash<int, QString> values;
    for (int i = 0; i < m_prompts.size(); ++i) {
        // Group-code prompts take the combo's text unchecked; typed values go through checkValue,
        // and the first failure stops with that box focused.
        const QString v = m_prompts[i].groupCode ? m_groups[i]->currentText() : m_boxes[i]->text();
        if (!m_prompts[i].groupCode)
            if (const Status ok = checkValue(m_prompts[i], v); !ok) {
                messages::show(ok.error());
                m_boxes[i]->setFocus();
                return;
            }
        // Values are keyed by the prompt's part, not by its row, for choose to fill in.
        values.insert(m_prompts[i].part, v);
    }
    auto chosen = choose(m_rows[row], values, m_fields);
    if (!chosen) {
        // Nothing is chosen and the window stays: a run must never fall back to everyone.
        messages::show(chosen.error());
        return;
    }
    m_chosen = *chosen;
    m_hasChosen = true;
    // Kept so a later reload can reselect this selection when the combo has no text.
    m_lastName = m_rows[row].name;
    accept();
}

void TGetSelDlg::manage()
{
    TSelectieDlg editor(m_db, m_mode, m_fields, m_groupsInUse, this);
    editor.exec();
    // Reloads however the editor was closed, so added, renamed or deleted selections show; the
    // current name is reselected if it still exists.
    reload();
}
