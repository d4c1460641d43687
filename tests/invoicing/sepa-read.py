#!/usr/bin/env python3
# Reads a pain.008 direct-debit file with the standard library's XML parser, independently of
# the program's own writer: the header's count and control sum, then per transaction its
# end-to-end id, amount, IBAN, mandate id and amendment, one line each.
#   python3 sepa-read.py FILE
import sys
import xml.etree.ElementTree as ET
from decimal import Decimal

ns = {'p': 'urn:iso:std:iso:20022:tech:xsd:pain.008.001.08'}
root = ET.parse(sys.argv[1]).getroot()
hdr = root.find('p:CstmrDrctDbtInitn/p:GrpHdr', ns)
txs = root.findall('.//p:DrctDbtTxInf', ns)
total = sum(Decimal(t.find('p:InstdAmt', ns).text) for t in txs)
print('count', hdr.find('p:NbOfTxs', ns).text, len(txs))
print('sum', hdr.find('p:CtrlSum', ns).text, total)
for t in txs:
    amendment = []
    details = t.find('.//p:AmdmntInfDtls', ns)
    if details is not None:
        for path, label in (('p:OrgnlMndtId', 'mandate'), ('p:OrgnlCdtrSchmeId/p:Nm', 'name'),
                            ('p:OrgnlCdtrSchmeId/p:Id/p:PrvtId/p:Othr/p:Id', 'creditor'),
                            ('p:OrgnlDbtrAcct/p:Id/p:IBAN', 'iban'),
                            ('p:OrgnlDbtrAcct/p:Id/p:Othr/p:Id', 'account')):
            e = details.find(path, ns)
            if e is not None:
                amendment.append(label + '=' + e.text)
    print('tx', t.find('p:PmtId/p:EndToEndId', ns).text, t.find('p:InstdAmt', ns).text,
          t.find('p:DbtrAcct/p:Id/p:IBAN', ns).text,
          t.find('p:DrctDbtTx/p:MndtRltdInf/p:MndtId', ns).text,
          t.find('p:Dbtr/p:Nm', ns).text, ' '.join(amendment))
