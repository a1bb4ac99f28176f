#pragma once

#include <QObject>

namespace pinora {

class DataFolderStore;
class SettingsStore;

// Ties the settings store to the data folder: reads "pinora-settings" into the store at once
// and writes every change straight through (settings change rarely; no coalescing).
class SettingsPersistence : public QObject {
    Q_OBJECT
public:
    SettingsPersistence(SettingsStore& store, DataFolderStore& folder, QObject* parent = nullptr);
};

} // namespace pinora
