#pragma once

#include <QLineEdit>

// An entry box that turns everything typed or pasted into upper case, as the login and user
// boxes require.
class TUpperLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TUpperLineEdit(int maxLength, QWidget* parent = nullptr);
};
