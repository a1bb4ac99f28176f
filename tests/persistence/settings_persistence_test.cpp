/*
 * Checks that SettingsPersistence loads settings.json through DataFolderStore during construction
 * and writes each change back. On load the values are normalised (the colour is lower-cased and a
 * non-boolean flag reads as false), and the file is left untouched. An update reaches the folder
 * at once and reaches disk once the folder is idle. A file with another version is ignored, which
 * leaves the defaults in place and writes a log line.
 */
#include "common/test_util.h"
#include "document/settings.h"
#include "host/local_host_services.h"
#include "persistence/data_folder_store.h"
#include "persistence/settings_persistence.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

TEST(SettingsPersistence, LoadsAtOnceAndWritesEveryChangeAtOnce)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QDir().mkpath(data);
    const QByteArray stored =
        R"({"state":{"canvasBackground":"#D8E2F7","toolbarIconsOnly":"yes"},"version":1})";
    writeFile(data + "/settings.json", stored);

    LocalHostServices host({{BaseDirectory::AppData, data}, {BaseDirectory::AppLocalData, data}});
    DataFolderStore folder(host);
    ASSERT_TRUE(folder.open());
    SettingsStore store;
    SettingsPersistence persistence(store, folder);
    EXPECT_EQ(store.settings().canvasBackground, "#d8e2f7");
    EXPECT_FALSE(store.settings().toolbarIconsOnly);
    // Waiting for pending writes first means the unchanged file proves that loading queued
    // nothing.
    folder.waitForIdle();
    EXPECT_EQ(readFile(data + "/settings.json"), stored) << "loading writes nothing";

    store.update({.canvasPattern = QString("none")});
    EXPECT_EQ(folder.getItem(DataFolderStore::settingsKey), settingsJson(store.settings()))
        << "handed over at once";
    folder.waitForIdle();
    EXPECT_EQ(readFile(data + "/settings.json"), settingsJson(store.settings()));
}

TEST(SettingsPersistence, AnotherVersionIsNotReadAndLogged)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QDir().mkpath(data);
    writeFile(data + "/settings.json", R"({"state":{"canvasPattern":"none"},"version":2})");
    LocalHostServices host({{BaseDirectory::AppData, data}, {BaseDirectory::AppLocalData, data}});
    DataFolderStore folder(host);
    ASSERT_TRUE(folder.open());
    LogCapture log;
    SettingsStore store;
    SettingsPersistence persistence(store, folder);
    EXPECT_EQ(store.settings(), Settings());
    EXPECT_TRUE(log.contains("[pinora] could not read the settings"));
}
