#pragma once

class QWidget;
class Session;
class TdmBoekhouding;

// The ledger operations that ask the user something first. Each shows its own messages.
namespace ledgerdialogs {

// betaalnotadialoog: the page "Betaling" for the current invoice of Nota. False only when the
// payment was tried and failed (its reason shown); the invoice list then shows PayFailed.
bool betaalnotadialoog(TdmBoekhouding& dm, QWidget* parent);

// The closing of the book year from its command: the question, the page "Boekjaar afsluiten",
// the backup and the progress window.
void afsluitenboekjaar(Session& session, QWidget* parent);

// boekhoudingopnul with its question: true when the books were reset.
bool boekhoudingopnul(Session& session, QWidget* parent);

} // namespace ledgerdialogs
