#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The splash window while the program loads, and the information window of the Help menu.
class TIntroDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TIntroDlg(QWidget* parent = nullptr);

    // As information window: the close button and the last-used line show, the loading line hides.
    void showAsInformation(const QString& lastUsed);

private:
    QLabel* m_loading;
    QLabel* m_lastUsed;
    QPushButton* m_close;
};
