/*
 * Builds a pain XML message in memory through one QXmlStreamWriter. The constructor opens the
 * Document element and the message root. The block helpers each close every element they open, and
 * finish() closes the rest and hands back the bytes. Around start() the caller must pair each call
 * with an end() itself. Values are written exactly as given; the only filter is that empty text
 * elements are skipped.
 */
#include "invoicing/SepaXmlWriter.h"

// m_xml receives the address of m_bytes. This works because m_bytes is declared first and so is
// constructed first. Message "pain.008.001.08" gives default namespace
// "urn:iso:std:iso:20022:tech:xsd:pain.008.001.08".
SepaXmlWriter::SepaXmlWriter(const QString& message, const QString& root) : m_xml(&m_bytes)
{
    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(2);
    m_xml.writeStartDocument();
    m_xml.writeDefaultNamespace(QStringLiteral("urn:iso:std:iso:20022:tech:xsd:") + message);
    m_xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                         QStringLiteral("xsi"));
    m_xml.writeStartElement(QStringLiteral("Document"));
    // Document and the root stay open until finish().
    m_xml.writeStartElement(root);
}

void SepaXmlWriter::start(QStringView name)
{
    m_xml.writeStartElement(name.toString());
}

void SepaXmlWriter::end()
{
    m_xml.writeEndElement();
}

void SepaXmlWriter::text(QStringView name, const QString& value)
{
    if (!value.isEmpty())
        m_xml.writeTextElement(name.toString(), value);
}

void SepaXmlWriter::amount(QStringView name, Money value)
{
    // Unlike text(), an amount element is always written, even for zero.
    m_xml.writeStartElement(name.toString());
    m_xml.writeAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
    m_xml.writeCharacters(sepa::amount(value));
    m_xml.writeEndElement();
}

void SepaXmlWriter::groupHeader(const QString& messageId, const QDateTime& created, qsizetype count,
                                Money controlSum, const QString& initiatingParty)
{
    // NbOfTxs and CtrlSum are taken from the caller as given. Nothing here compares them with the
    // transactions written later.
    start(u"GrpHdr");
    text(u"MsgId", messageId);
    text(u"CreDtTm", sepa::creationTime(created));
    text(u"NbOfTxs", QString::number(count));
    text(u"CtrlSum", sepa::amount(controlSum));
    start(u"InitgPty");
    text(u"Nm", initiatingParty);
    end();
    end();
}

void SepaXmlWriter::party(QStringView tag, const QString& name, const sepa::Address& address)
{
    start(tag);
    text(u"Nm", name);
    postalAddress(address);
    end();
}

void SepaXmlWriter::postalAddress(const sepa::Address& a)
{
    // An empty address writes nothing, not even PstlAdr. The parts inside are each skipped when
    // empty.
    if (a.isEmpty())
        return;
    start(u"PstlAdr");
    text(u"StrtNm", a.street);
    text(u"BldgNb", a.buildingNumber);
    text(u"PstBx", a.postBox);
    text(u"PstCd", a.postcode);
    text(u"TwnNm", a.town);
    text(u"Ctry", a.country);
    end();
}

void SepaXmlWriter::account(QStringView tag, const QString& iban)
{
    start(tag);
    start(u"Id");
    text(u"IBAN", iban);
    end();
    end();
}

void SepaXmlWriter::agent(QStringView tag, const QString& bic)
{
    start(tag);
    start(u"FinInstnId");
    // Without a BIC the agent still gets an identification: the fixed Othr/Id value.
    if (bic.isEmpty()) {
        start(u"Othr");
        text(u"Id", QStringLiteral("NOTPROVIDED"));
        end();
    } else {
        text(u"BICFI", bic);
    }
    end();
    end();
}

void SepaXmlWriter::creditorSchemeId(QStringView tag, const QString& creditorId,
                                     const QString& name)
{
    start(tag);
    text(u"Nm", name);
    // Without a creditor id only the name is written. The four end() calls close SchmeNm, Othr,
    // PrvtId and Id in that order.
    if (!creditorId.isEmpty()) {
        start(u"Id");
        start(u"PrvtId");
        start(u"Othr");
        text(u"Id", creditorId);
        start(u"SchmeNm");
        text(u"Prtry", QStringLiteral("SEPA"));
        end();
        end();
        end();
        end();
    }
    end();
}

QByteArray SepaXmlWriter::finish()
{
    // writeEndDocument closes every element still open, root and Document included, so they need
    // no matching end().
    m_xml.writeEndDocument();
    return m_bytes;
}
