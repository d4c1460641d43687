#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one running copy per user: a second start asks the first to come to the front and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy answered (it has been asked to come forward); this one should end.
    bool anotherIsRunning();
    // Starts listening for later copies.
    bool listen();

signals:
    void raiseRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
