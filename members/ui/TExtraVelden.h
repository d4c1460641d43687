#pragma once

#include <QDialog>

class CachedDataset;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class QToolButton;
class TdmLeden;

// "Extra velden": names, sizes and shows the twenty extra fields of the members. Works on the
// definitions cache ExtInst of the member data module; closing applies the labels and the
// visibility to the member datasets.
class TExtraVelden : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 527;

    explicit TExtraVelden(TdmLeden& leden, QWidget* parent = nullptr);
    ~TExtraVelden() override;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void FormShow();
    void rijGekozen(int row);
    void toonRij();
    void ToonSpBClick();
    void EditOmschrExit();
    void EditLengteChange(int value);
    void EditDecimalenChange(int value);
    void SluitenPBClick();
    bool naarRij(int row);
    void bewerk();
    // A value into the definition being edited; a refusal is shown.
    void zet(const QString& field, const QVariant& value);

    TdmLeden& m_dm;
    CachedDataset& m_ext;
    bool m_bijwerken = false;
    bool m_geopend = false;

    QTableView* m_grid = nullptr;
    QToolButton* m_toon = nullptr;
    QLineEdit* m_omschr = nullptr;
    QSpinBox* m_lengte = nullptr;
    QSpinBox* m_decimalen = nullptr;
    QLabel* m_lengteLabel = nullptr;
    QLabel* m_decimalenLabel = nullptr;
};
