#pragma once

#include "app/VersionCheck.h"

#include <QDialog>

// Tells that newer versions exist, with what each brings.
class TdlgVersion : public QDialog
{
    Q_OBJECT
public:
    TdlgVersion(const QList<versioncheck::Entry>& versions, const QString& downloadAddress,
                QWidget* parent = nullptr);
};
