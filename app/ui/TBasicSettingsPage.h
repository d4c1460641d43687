#pragma once

#include "app/BasicSettings.h"

#include <QObject>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class TExitChecks;
class TUserDlg;
class tpclsysteemvar;
class Database;

// The page "Basisinstellingen" of the general dialog: bookkeeping and VAT in use, the book year,
// the member-number kind, the postcode options and the payment reference on invoice forms.
class TBasicSettingsPage : public QObject
{
    Q_OBJECT
public:
    static constexpr int helpContext = 488;
    static QString pageName() { return QStringLiteral("Basisinstellingen"); }

    TBasicSettingsPage(Database& db, tpclsysteemvar& settings,
                       basicsettings::BookkeepingReset reset, QWidget* parent = nullptr);
    ~TBasicSettingsPage() override;

    // Shows the page modally. Gives whether the bookkeeping or VAT switches were changed (the
    // commands follow them).
    bool exec();
    TUserDlg& dialog() { return *m_dlg; }
    // The outcome of the last OK (none after cancel).
    const basicsettings::StoreOutcome& outcome() const { return m_outcome; }

private:
    QWidget* buildPage();
    void fill();
    void boekhoudingToggled(bool on);
    bool ok();
    BasicSettings chosen() const;

    Database& m_db;
    tpclsysteemvar& m_settings;
    basicsettings::BookkeepingReset m_reset;
    std::unique_ptr<TUserDlg> m_dlg;
    TExitChecks* m_checks;
    BasicSettings m_before;
    QList<basicsettings::ReferenceChoice> m_choices;
    basicsettings::StoreOutcome m_outcome;

    QCheckBox* m_boekhouding = nullptr;
    QCheckBox* m_btw = nullptr;
    QCheckBox* m_balans = nullptr;
    QLabel* m_balansFT = nullptr;
    QLabel* m_boekjaarFT = nullptr;
    QLineEdit* m_boekjaar = nullptr;
    QButtonGroup* m_lidnummers = nullptr;
    QCheckBox* m_pcControle = nullptr;
    QCheckBox* m_pcLaden = nullptr;
    QComboBox* m_kenmerk = nullptr;
};
