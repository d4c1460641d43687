/*
 * Reads and stores the printer choice, the choices of the direct member label and the page
 * corrections of forms. The printer lives in two places: the shared settings store and an optional
 * workstation ini file. chosenPrinter reads the ini first, and savePrinter keeps both places
 * consistent with each other.
 */
#include "reports/PrinterSetting.h"

#include "core/IniFile.h"
#include "core/tpclsysteemvar.h"
#include "reports/PrintJob.h"

namespace reports {

QString workstationPrinter(const QString& iniPath)
{
    // A missing path or an ini that does not load both mean the workstation has no choice of its
    // own.
    if (iniPath.isEmpty())
        return {};
    IniFile ini(iniPath);
    if (!ini.load())
        return {};
    return ini.value(QStringLiteral("Printer"), QStringLiteral("Naam")).trimmed();
}

QString chosenPrinter(const tpclsysteemvar& settings, const QString& iniPath)
{
    const QString eigen = workstationPrinter(iniPath);
    // A non-empty workstation choice wins; otherwise the shared setting, trimmed, and empty there
    // too means the system default.
    if (!eigen.isEmpty())
        return eigen;
    return settings.getsysvar(QStringLiteral("PRINTER"), QStringLiteral("PRINTERNAAM")).trimmed();
}

Status savePrinter(tpclsysteemvar& settings, const QString& iniPath, const QString& printer,
                   bool thisWorkstationOnly)
{
    if (!iniPath.isEmpty()) {
        IniFile ini(iniPath);
        (void)ini.load();
        // Saving for all workstations clears the workstation entry, otherwise it would keep
        // overriding the shared choice; the ini is only written when its value changes.
        const QString value = thisWorkstationOnly ? printer : QString();
        if (ini.value(QStringLiteral("Printer"), QStringLiteral("Naam")).trimmed() != value) {
            ini.setValue(QStringLiteral("Printer"), QStringLiteral("Naam"), value);
            if (const Status s = ini.save(); !s)
                return s;
        }
    }
    if (thisWorkstationOnly)
        return {};
    return settings.write(QStringLiteral("PRINTER"), QStringLiteral("PRINTERNAAM"), printer);
}

DirectLabel readDirectLabel(const tpclsysteemvar& settings)
{
    DirectLabel k;
    k.printer = settings.getsysvar(QStringLiteral("ETIKETDIRECT"), QStringLiteral("PRINTERNAAM"));
    k.layout = settings.getsysvar(QStringLiteral("ETIKETDIRECT"), QStringLiteral("LIJSTNAAM"));
    k.boxes =
        settings.getsysvar(QStringLiteral("ETIKETDIRECT"), QStringLiteral("METVAKJES")) == u"1";
    return k;
}

Status saveDirectLabel(tpclsysteemvar& settings, const DirectLabel& k)
{
    // Stops at the first failed write, leaving any earlier values already written.
    if (const Status s = settings.write(QStringLiteral("ETIKETDIRECT"),
                                        QStringLiteral("PRINTERNAAM"), k.printer);
        !s)
        return s;
    if (const Status s =
            settings.write(QStringLiteral("ETIKETDIRECT"), QStringLiteral("LIJSTNAAM"), k.layout);
        !s)
        return s;
    return settings.write(QStringLiteral("ETIKETDIRECT"), QStringLiteral("METVAKJES"),
                          k.boxes ? QStringLiteral("1") : QStringLiteral("0"));
}

void readPageSettings(const tpclsysteemvar& settings, PrintJob& job)
{
    // Accepts a decimal comma, so "1,5" reads as 1.5; an empty or unreadable value gives 0.
    auto cm = [&settings](const char* key) {
        bool ok = false;
        const double v =
            settings.getsysvar(QStringLiteral("CombinatieOla"), QString::fromLatin1(key))
                .trimmed()
                .replace(u',', u'.')
                .toDouble(&ok);
        return ok ? v : 0.0;
    };
    job.nvastepaglen = cm("VastePaginaLengte");
    job.ncorrverticaal = cm("CorrigeerVerticaal");
}

} // namespace reports
