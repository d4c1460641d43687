#pragma once

// Qt's own texts (standard buttons, file choosers, the context menu of a text box) in Dutch,
// from the translations the system carries. False when they are not installed; the texts then
// stay English.
bool installDutchQtTranslations();
