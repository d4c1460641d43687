/*
 * Implements MessageService with Qt windows: message boxes with Dutch titles and buttons, and the
 * standard Qt folder and file dialogs. Each call returns once the user closes the window, and a
 * cancelled chooser gives an empty string.
 */
#pragma once

#include "core/MessageService.h"

// Message boxes and file choosers as windows, with Dutch buttons.
class WidgetMessageService : public MessageService
{
public:
    void show(Kind kind, const QString& caption, const QString& text) override;
    bool askYesNo(const QString& question) override;
    Answer askYesNoCancel(const QString& question) override;
    QString chooseFolder(const QString& caption, const QString& start) override;
    QString chooseOpenFile(const QString& caption, const QString& start,
                           const QString& filter) override;
    QString chooseSaveFile(const QString& caption, const QString& start,
                           const QString& filter) override;
};
