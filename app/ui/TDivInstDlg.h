/*
 * Declares the settings dialog, a QDialog that works on a TdmSysteem and a TolvaneConfig it holds
 * by reference, so both must outlive it. Each private build function returns one page widget. The
 * widget pointers below are the controls on those pages, and every one starts as null. The
 * page-name functions return fixed strings for the tabs and captions. A Mode chooses what is
 * shown, and stored() returns the GeneralSettings kept in m_stored.
 */
#pragma once

#include "app/GeneralSettings.h"

#include <QDialog>
#include <QMap>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TExitChecks;
struct TolvaneConfig;

// The general settings dialog: the association's details, the SEPA sender details, the
// federation and which windows remember their place; opened for the contribution calculation or
// the payment periods it shows that page alone. OK stores every page, whatever was shown.
class TDivInstDlg : public QDialog
{
    Q_OBJECT
public:
    // The mode is also passed to helpContext(), so each mode can have its own help topic.
    enum class Mode { Algemeen, Contributieberekening, Betaalperioden };
    static int helpContext(Mode mode);

    TDivInstDlg(TdmSysteem& systeem, TolvaneConfig& config, Mode mode, QWidget* parent = nullptr);
    ~TDivInstDlg() override;

    // The page names, as the tabs and captions show them.
    static QString verenigingPage() { return QStringLiteral("Vereniging"); }
    static QString sepaPage() { return QStringLiteral("SEPA-informatie"); }
    static QString bondPage() { return QStringLiteral("Bondsinformatie"); }
    static QString schermenPage() { return QStringLiteral("Schermen"); }
    static QString contributiePage() { return QStringLiteral("Contributieberekening"); }
    static QString periodenPage() { return QStringLiteral("Betaalperioden"); }

    // What the dialog stored (after OK).
    const GeneralSettings& stored() const { return m_stored; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildVereniging();
    QWidget* buildSepa();
    QWidget* buildBond();
    QWidget* buildSchermen();
    QWidget* buildContributie();
    QWidget* buildPerioden();
    QLineEdit* organisationEdit(TdmSysteem::Licentie item, int maxLength, QWidget* parent);
    void fill();
    GeneralSettings gathered() const;
    bool runExitChecks();
    void showPageOf(QWidget* widget);

    // Held by reference and not owned: the system and configuration passed to the constructor must
    // outlive the dialog.
    TdmSysteem& m_systeem;
    TolvaneConfig& m_config;
    Mode m_mode;
    // Two separate snapshots of the settings. Only m_stored is exposed, through stored().
    GeneralSettings m_before;
    GeneralSettings m_stored;
    TExitChecks* m_checks;
    QTabWidget* m_tabs = nullptr;
    QList<QWidget*> m_pages;

    // One edit per Licentie item, kept in a map so the edit for an item can be found by that item.
    // organisationEdit() takes the item and a maximum text length.
    QMap<TdmSysteem::Licentie, QLineEdit*> m_organisation;
    QLabel* m_btwFT = nullptr;
    QLineEdit* m_inzenderInc = nullptr;
    QLineEdit* m_inzenderBet = nullptr;
    QButtonGroup* m_bestandInc = nullptr;
    QButtonGroup* m_bestandBet = nullptr;
    QComboBox* m_afwijkend = nullptr;
    QList<generalsettings::ReferenceField> m_afwijkendeVelden;
    QCheckBox* m_bondsLid = nullptr;
    QLineEdit* m_bondsNaam = nullptr;
    QLineEdit* m_bondsNummer = nullptr;
    QList<QLabel*> m_bondLabels;
    QCheckBox* m_ledenscherm = nullptr;
    QCheckBox* m_lijst = nullptr;
    QCheckBox* m_notas = nullptr;
    QCheckBox* m_preview = nullptr;
    QCheckBox* m_zoeken = nullptr;
    QCheckBox* m_leeftijd = nullptr;
    QCheckBox* m_groepen = nullptr;
    QCheckBox* m_bgroepen = nullptr;
    // One widget per payment period, at indexes 0 to PaymentPeriods::count - 1. The braces
    // value-initialise every slot to a null pointer.
    std::array<QLineEdit*, PaymentPeriods::count> m_letters{};
    std::array<QLineEdit*, PaymentPeriods::count> m_namen{};
    std::array<QSpinBox*, PaymentPeriods::count> m_aantallen{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
