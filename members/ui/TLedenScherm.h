#pragma once

#include "members/Ledenkaart.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QToolButton;
class TDatumEdit;
class TdmLeden;
class TfraFind;
class tpclsysteemvar;

// The member card: one member at a time among the active members or, in history mode, among the
// history members, with every box, button and rule of the card. A child window of the main
// window; at most one exists. Its rules live in Ledenkaart.
class TLedenScherm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int helpContext = 521;

    TLedenScherm(TdmLeden& leden, tpclsysteemvar& settings, bool bondslidVereniging,
                 QWidget* parent = nullptr);
    ~TLedenScherm() override;

    // The open card, if any.
    static TLedenScherm* instance();

    Ledenkaart& kaart() { return *m_kaart; }
    TfraFind* zoekframe() const { return m_find; }
    bool historie() const { return m_kaart->historie(); }

    // The commands of the card's menus.
    void eerste();
    void vorige();
    void volgende();
    void laatste();
    void wijzigen();
    void toevoegen();
    void opzeggen();
    void memo();
    void wisselHistorie();
    // Chooses an order of the find frame (0 name, 1 member number, 2 postcode, 3 own order).
    void kiesVolgorde(int item);
    // Lays the extra fields out again (after their definitions changed).
    void bouwExtraVelden();

    // The box bound to a field ("EditNAAM", ... by field name).
    QWidget* veld(const QString& field) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding
    {
        QString field;
        QWidget* widget = nullptr;
        QLabel* label = nullptr;
        enum Soort { Regel, Keuze, Datum, Vink } soort = Regel;
        bool hoofdletters = false;
        bool accent = false;
    };

    void bouw();
    QWidget* bouwToolbar();
    void bind(const QString& field, QWidget* widget, QLabel* label = nullptr,
              bool hoofdletters = false, bool accent = false);
    QLineEdit* regel(const QString& field, const QString& naam, int lengte, QLabel* label,
                     bool hoofdletters = false, bool accent = true);
    QVariant waardeVan(const Binding& b) const;
    const Binding* bindingVan(QObject* widget) const;
    void toon();
    void toonLid();
    void toonMenu();
    void verlaten(const Binding& b, QWidget* naar);
    void opslaan();
    void herstel();
    void annuleren();
    void focusVeld(const QString& field);
    void accentPlakken(QLineEdit* edit);
    void groepenWijzigen();
    void groepDetails();
    void mandaat();
    void email();
    void afwijkendAdres();
    void zoekMedebewoners();

    TdmLeden& m_dm;
    tpclsysteemvar& m_settings;
    bool m_bondslidVereniging;
    std::unique_ptr<Ledenkaart> m_kaart;
    QList<Binding> m_bindings;
    QHash<QString, QToolButton*> m_tool;
    TfraFind* m_find = nullptr;
    QLabel* m_recno = nullptr;
    QPushButton* m_opslaan = nullptr;
    QPushButton* m_herstel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_zoekMedebew = nullptr;
    QPushButton* m_afwAdres = nullptr;
    QPushButton* m_mandaat = nullptr;
    QLabel* m_afwAdresFT = nullptr;
    QLabel* m_bicLabel = nullptr;
    QComboBox* m_bic = nullptr;
    QCheckBox* m_bondslid = nullptr;
    QButtonGroup* m_periode = nullptr;
    QButtonGroup* m_betaalwijze = nullptr;
    QGroupBox* m_periodeBox = nullptr;
    QGroupBox* m_betaalwijzeBox = nullptr;
    QGroupBox* m_groepenBox = nullptr;
    QTableWidget* m_groepen = nullptr;
    QPushButton* m_grpDetails = nullptr;
    QPushButton* m_grpWyzig = nullptr;
    QLabel* m_toonbc = nullptr;
    QLabel* m_toonbedrag = nullptr;
    QLabel* m_toonbp = nullptr;
    QScrollArea* m_sbxExt = nullptr;
    QWidget* m_romp = nullptr; // everything below the tool bar and the find frame
    QWidget* m_pnlExt = nullptr;
    QListWidget* m_accenten = nullptr;
    QString m_caccent;
    QString m_xCaption;
    QString m_geweigerd;
    bool m_mandaatFout = false;
    bool m_bijwerken = false;
    int m_extHoogte = 0;
};
