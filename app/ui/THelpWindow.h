#pragma once

#include <QDialog>

class QTextBrowser;

// The help window: the HTML pages of the help folder. One at a time; F1 anywhere opens the page
// of the active window's help context.
class THelpWindow : public QDialog
{
    Q_OBJECT
public:
    // Shows the page of a help context (the contents for 0 or an unknown context) near `from`.
    static THelpWindow* showContext(int context, QWidget* from = nullptr);
    static THelpWindow* current();

    QTextBrowser* browser() const { return m_browser; }
    // The page shown, as a file path.
    QString page() const;

    // The help context of a window, kept as its "helpContext" property.
    static void setContext(QWidget* window, int context);
    static int contextOf(const QWidget* widget);

private:
    explicit THelpWindow(QWidget* parent);
    void open(const QString& file);

    QTextBrowser* m_browser;
};
