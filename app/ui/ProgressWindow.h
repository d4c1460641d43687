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

// The wait cursor for as long as it lives, around work that may take more than half a second
// but has no steps to show in the progress window (reading or sorting a large cache).
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
