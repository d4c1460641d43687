#pragma once

#include "core/Progress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The one progress window long runs share: a text, a bar and, where the run allows it, a cancel
// button. It is created once when the main window opens and reused.
class ProgressWindow : public QDialog, public Progress
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    static ProgressWindow* shared();

    void start(const QString& caption, int maximum, bool cancellable) override;
    void step(int position, const QString& text = {}) override;
    bool cancelled() const override { return m_cancelled; }
    void finish() override;

    void setStaysOnTop(bool on);

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelled = false;
};
