#pragma once

#include <QString>

// How a long run reports its progress and learns of a cancel, without knowing of any window.
class Progress
{
public:
    virtual ~Progress() = default;
    virtual void start(const QString& caption, int maximum, bool cancellable)
    {
        Q_UNUSED(caption);
        Q_UNUSED(maximum);
        Q_UNUSED(cancellable);
    }
    virtual void step(int position, const QString& text = {})
    {
        Q_UNUSED(position);
        Q_UNUSED(text);
    }
    virtual bool cancelled() const { return false; }
    virtual void finish() {}

    // A progress that shows nothing and is never cancelled.
    static Progress& none()
    {
        static Progress silent;
        return silent;
    }
};
