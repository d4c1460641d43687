#pragma once

#include "core/Database.h"

#include <QObject>

// The access connection: access checks, the start-up upgrade queries and the clean-up of old
// tables run over it, apart from the main connection.
class TdmToegang : public QObject
{
    Q_OBJECT
public:
    explicit TdmToegang(QObject* parent = nullptr);
    ~TdmToegang() override;

    static TdmToegang* instance();
    Database& dbLedenToegang() { return m_db; }

private:
    Database m_db;
};
