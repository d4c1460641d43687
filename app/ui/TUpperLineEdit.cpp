/*
 * Upper-cases text as the user edits it, cuts the result to the maximum length and keeps the
 * cursor where it was, clamped to the new text's length.
 */
#include "app/ui/TUpperLineEdit.h"

#include "app/Login.h"

TUpperLineEdit::TUpperLineEdit(int maxLength, QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = login::entryText(text);
        if (upper == text)
            return;
        const int cursor = cursorPosition();
        setText(upper.left(this->maxLength()));
        setCursorPosition(std::min(cursor, int(this->text().size())));
    });
}
