#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class Ledenkaart;

// "Memo": the member's notes, editable only while the card edits or adds a member.
class TMemoDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 860;

    TMemoDlg(Ledenkaart& kaart, QWidget* parent = nullptr);
    QPlainTextEdit* memo() const { return m_memo; }

    void done(int result) override;

private:
    Ledenkaart& m_kaart;
    QPlainTextEdit* m_memo;
};
