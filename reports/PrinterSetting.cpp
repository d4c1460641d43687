#include "reports/PrinterSetting.h"

#include "core/IniFile.h"
#include "core/tpclsysteemvar.h"
#include "reports/PrintJob.h"

namespace reports {

QString werkplekPrinter(const QString& iniPath)
{
    if (iniPath.isEmpty())
        return {};
    IniFile ini(iniPath);
    if (!ini.load())
        return {};
    return ini.value(QStringLiteral("Printer"), QStringLiteral("Naam")).trimmed();
}

QString gekozenPrinter(const tpclsysteemvar& settings, const QString& iniPath)
{
    const QString eigen = werkplekPrinter(iniPath);
    if (!eigen.isEmpty())
        return eigen;
    return settings.getsysvar(QStringLiteral("PRINTER"), QStringLiteral("PRINTERNAAM")).trimmed();
}

Status bewaarPrinter(tpclsysteemvar& settings, const QString& iniPath, const QString& printer,
                     bool alleenDezeWerkplek)
{
    if (!iniPath.isEmpty()) {
        IniFile ini(iniPath);
        (void)ini.load();
        const QString value = alleenDezeWerkplek ? printer : QString();
        if (ini.value(QStringLiteral("Printer"), QStringLiteral("Naam")).trimmed() != value) {
            ini.setValue(QStringLiteral("Printer"), QStringLiteral("Naam"), value);
            if (const Status s = ini.save(); !s)
                return s;
        }
    }
    if (alleenDezeWerkplek)
        return {};
    return settings.write(QStringLiteral("PRINTER"), QStringLiteral("PRINTERNAAM"), printer);
}

EtiketDirect leesEtiketDirect(const tpclsysteemvar& settings)
{
    EtiketDirect k;
    k.printer = settings.getsysvar(QStringLiteral("ETIKETDIRECT"), QStringLiteral("PRINTERNAAM"));
    k.layout = settings.getsysvar(QStringLiteral("ETIKETDIRECT"), QStringLiteral("LIJSTNAAM"));
    k.vakjes =
        settings.getsysvar(QStringLiteral("ETIKETDIRECT"), QStringLiteral("METVAKJES")) == u"1";
    return k;
}

Status bewaarEtiketDirect(tpclsysteemvar& settings, const EtiketDirect& k)
{
    if (const Status s = settings.write(QStringLiteral("ETIKETDIRECT"),
                                        QStringLiteral("PRINTERNAAM"), k.printer);
        !s)
        return s;
    if (const Status s =
            settings.write(QStringLiteral("ETIKETDIRECT"), QStringLiteral("LIJSTNAAM"), k.layout);
        !s)
        return s;
    return settings.write(QStringLiteral("ETIKETDIRECT"), QStringLiteral("METVAKJES"),
                          k.vakjes ? QStringLiteral("1") : QStringLiteral("0"));
}

void leesPaginaInstellingen(const tpclsysteemvar& settings, PrintJob& job)
{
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
