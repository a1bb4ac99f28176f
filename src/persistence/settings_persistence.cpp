#include "persistence/settings_persistence.h"

#include "document/settings.h"
#include "persistence/data_folder_store.h"
#include "support/log.h"

namespace pinora {

SettingsPersistence::SettingsPersistence(SettingsStore& store, DataFolderStore& folder, QObject* parent)
    : QObject(parent)
{
    const SettingsLoad load = loadSettings(folder.getItem(DataFolderStore::settingsKey));
    if (!load.error.isEmpty())
        log::error(QStringLiteral("could not read the settings; using the defaults"), load.error);
    // Loading is not a change: nothing is written until the user changes something.
    {
        const QSignalBlocker quiet(&store);
        store.replace(load.settings);
    }
    connect(&store, &SettingsStore::settingsChanged, this, [&folder](const Settings& settings) {
        folder.setItem(DataFolderStore::settingsKey, settingsJson(settings));
    });
}

} // namespace pinora
