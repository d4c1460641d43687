#include "app/TdmToegang.h"

namespace {
TdmToegang* g_instance = nullptr;
}

TdmToegang::TdmToegang(QObject* parent) : QObject(parent), m_db(QStringLiteral("dbLedenToegang"))
{
    g_instance = this;
}

TdmToegang::~TdmToegang()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TdmToegang* TdmToegang::instance()
{
    return g_instance;
}
