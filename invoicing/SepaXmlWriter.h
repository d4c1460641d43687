#pragma once

#include "core/Money.h"
#include "invoicing/Sepa.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QXmlStreamWriter>

// Writes the XML of a SEPA message (pain.008 direct debit, pain.001 credit transfer) from
// values the validation pass has made ready: it writes what it is given and leaves out every
// element whose value is empty, so that no empty element reaches the bank.
//
//   SepaXmlWriter w(QStringLiteral("pain.008.001.08"), QStringLiteral("CstmrDrctDbtInitn"));
//   w.groupHeader(messageId, now, count, sum, name);
//   w.start(u"PmtInf"); ... w.end();
//   QByteArray utf8 = w.finish();
class SepaXmlWriter
{
public:
    SepaXmlWriter(const QString& message, const QString& root);

    void start(QStringView name);
    void end();
    // <name>value</name>, nothing for an empty value.
    void text(QStringView name, const QString& value);
    // <name Ccy="EUR">1234.56</name>
    void amount(QStringView name, Money value);

    // MsgId, CreDtTm, NbOfTxs, CtrlSum and InitgPty/Nm.
    void groupHeader(const QString& messageId, const QDateTime& created, qsizetype count,
                     Money controlSum, const QString& initiatingParty);
    // <tag><Nm>..</Nm><PstlAdr>..</PstlAdr></tag>; the address only when it is not empty.
    void party(QStringView tag, const QString& name, const sepa::Address& address);
    void postalAddress(const sepa::Address& address);
    // <tag><Id><IBAN>..</IBAN></Id></tag>
    void account(QStringView tag, const QString& iban);
    // <tag><FinInstnId><BICFI>..</BICFI></FinInstnId></tag>, or Othr/Id NOTPROVIDED without BIC.
    void agent(QStringView tag, const QString& bic);
    // <tag><Id><PrvtId><Othr><Id>..</Id><SchmeNm><Prtry>SEPA</Prtry></SchmeNm></Othr>...
    void creditorSchemeId(QStringView tag, const QString& creditorId, const QString& name = {});

    // Closes the document; its UTF-8 bytes.
    QByteArray finish();

private:
    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};
