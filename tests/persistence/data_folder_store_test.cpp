#include "host/local_host_services.h"
#include "persistence/coalescing_writer.h"
#include "persistence/data_folder_store.h"
#include "common/test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pinora;

namespace {

// The real services, with an optional pause inside the first write of a file so a test
// can hold a write "in flight".
class PausingHost : public LocalHostServices {
public:
    using LocalHostServices::LocalHostServices;
    std::atomic<int> pauseMs{0};
    std::atomic<int> writesStarted{0};
    HostResult<void> writeFile(const QString& path, const QByteArray& bytes,
                               BaseDirectory base = BaseDirectory::AppData) override
    {
        ++writesStarted;
        if (int ms = pauseMs.exchange(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return LocalHostServices::writeFile(path, bytes, base);
    }
};

struct Fixture {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data/com.pinora.app");
    PausingHost host{{{BaseDirectory::AppData, data}, {BaseDirectory::AppConfig, tmp.filePath("config")},
                      {BaseDirectory::AppLocalData, data}, {BaseDirectory::AppCache, tmp.filePath("cache")},
                      {BaseDirectory::AppLog, tmp.filePath("log")}}};
    QString board() const { return data + "/board.json"; }
    QString settings() const { return data + "/settings.json"; }
};

class TextDocument : public PendingDocument {
public:
    explicit TextDocument(QByteArray text, bool fails = false) : m_text(std::move(text)), m_fails(fails) {}
    std::expected<QByteArray, QString> toJson() const override
    {
        if (m_fails)
            return std::unexpected(QStringLiteral("cyclic value"));
        return m_text;
    }

private:
    QByteArray m_text;
    bool m_fails;
};

std::shared_ptr<const PendingDocument> doc(const QByteArray& text) { return std::make_shared<TextDocument>(text); }

} // namespace

TEST(DataFolderStore, FirstStartCreatesFoldersAndWritesNothing)
{
    Fixture f;
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    EXPECT_TRUE(QDir(f.data + "/assets").exists());
    EXPECT_EQ(store.length(), 0);
    EXPECT_FALSE(store.getItem(DataFolderStore::boardKey));
    test::spin(300);
    EXPECT_EQ(QDir(f.data).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(DataFolderStore, ReadsBothDocumentsAndIgnoresALeftoverTmp)
{
    Fixture f;
    test::writeFile(f.board(), R"({"state":{},"version":6})");
    test::writeFile(f.board() + ".tmp", R"({"state":{"half)");
    test::writeFile(f.settings(), R"({"state":{},"version":1})");
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    EXPECT_EQ(store.getItem(DataFolderStore::boardKey), QByteArray(R"({"state":{},"version":6})"));
    EXPECT_EQ(store.key(0), DataFolderStore::boardKey);
    EXPECT_EQ(store.key(1), DataFolderStore::settingsKey);
    EXPECT_FALSE(store.key(2));

    store.setItem(DataFolderStore::boardKey, "new");
    ASSERT_TRUE(store.waitForIdle(5000));
    EXPECT_EQ(test::readFile(f.board()), "new");
    EXPECT_FALSE(QFile::exists(f.board() + ".tmp"));
}

TEST(DataFolderStore, UnreadableFolderFailsOpenButKeepsWorkingInMemory)
{
    Fixture f;
    QDir().mkpath(QFileInfo(f.data).absolutePath());
    test::writeFile(f.data, "a file where the folder should be");
    DataFolderStore store(f.host);
    auto opened = store.open();
    ASSERT_FALSE(opened);
    EXPECT_FALSE(opened.error().isEmpty());
    store.setItem("pinora-settings", "{}");
    EXPECT_EQ(store.getItem("pinora-settings"), QByteArray("{}"));
}

TEST(DataFolderStore, SecondTextWinsEvenWhenTheFirstWriteIsSlow)
{
    Fixture f;
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    f.host.pauseMs = 300;
    store.setItem(DataFolderStore::boardKey, "first");
    ASSERT_TRUE(test::waitUntil([&] { return f.host.writesStarted >= 1; }));
    store.setItem(DataFolderStore::boardKey, "second");
    EXPECT_EQ(store.getItem(DataFolderStore::boardKey), QByteArray("second"));
    ASSERT_TRUE(store.waitForIdle(5000));
    EXPECT_EQ(test::readFile(f.board()), "second");
}

TEST(DataFolderStore, FailedWriteBlocksNeitherOtherKeysNorLaterWrites)
{
    Fixture f;
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    QDir().mkpath(f.board() + ".tmp"); // a directory in the way: the write fails for real
    test::LogCapture log;
    QSignalSpy failed(&store, &DataFolderStore::fileFailed);

    store.setItem(DataFolderStore::boardKey, "lost?");
    store.setItem(DataFolderStore::settingsKey, "settings");
    ASSERT_TRUE(store.waitForIdle(5000));
    EXPECT_EQ(test::readFile(f.settings()), "settings");
    EXPECT_FALSE(QFile::exists(f.board()));
    EXPECT_TRUE(log.contains("[pinora] could not write board.json"));
    EXPECT_EQ(store.getItem(DataFolderStore::boardKey), QByteArray("lost?"));
    ASSERT_TRUE(test::waitUntil([&] { return failed.count() == 1; }));

    QDir(f.board() + ".tmp").removeRecursively();
    store.setItem(DataFolderStore::boardKey, "saved");
    ASSERT_TRUE(store.waitForIdle(5000));
    EXPECT_EQ(test::readFile(f.board()), "saved");
}

TEST(DataFolderStore, RemoveDeletesTheFileAndMemoryOnlyKeysNeverReachDisk)
{
    Fixture f;
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    test::LogCapture log;
    store.setItem("scratch", "memory only");
    store.setItem(DataFolderStore::boardKey, "doc");
    ASSERT_TRUE(store.waitForIdle(5000));
    ASSERT_TRUE(QFile::exists(f.board()));
    EXPECT_EQ(store.length(), 2);

    store.removeItem(DataFolderStore::boardKey);
    store.removeItem(DataFolderStore::boardKey); // already gone: no error
    ASSERT_TRUE(store.waitForIdle(5000));
    EXPECT_FALSE(QFile::exists(f.board()));
    EXPECT_EQ(store.length(), 1);
    store.clear();
    EXPECT_EQ(store.length(), 0);
    EXPECT_EQ(QDir(f.data).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(CoalescingWriter, TenChangesInABurstMakeOneWriteAfterTheDelay)
{
    Fixture f;
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    CoalescingWriter writer(store);
    QSignalSpy written(&store, &DataFolderStore::fileWritten);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        writer.setItem(DataFolderStore::boardKey, doc(QByteArray::number(i)));
        test::spin(20);
    }
    // Reading back within the delay sees the newest unsaved document.
    auto pending = writer.getItem(DataFolderStore::boardKey).pending;
    ASSERT_TRUE(pending);
    EXPECT_EQ(*pending->toJson(), "9");
    EXPECT_FALSE(QFile::exists(f.board()));

    ASSERT_TRUE(test::waitUntil([&] { return written.count() >= 1; }));
    const qint64 at = clock.elapsed();
    // The first change fixes the write time: a timer restarted by each change would only
    // fire 250 ms after the last one, at 430 ms or later.
    EXPECT_GE(at, 250);
    EXPECT_LT(at, 420);
    test::spin(400);
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(test::readFile(f.board()), "9");
    EXPECT_FALSE(writer.getItem(DataFolderStore::boardKey).pending);
    EXPECT_TRUE(writer.getItem(DataFolderStore::boardKey).parsed.has_value());
}

TEST(CoalescingWriter, FlushHandsOverAtOnceAndResolvesAfterTheWrite)
{
    Fixture f;
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    CoalescingWriter writer(store);
    writer.setItem(DataFolderStore::boardKey, doc("changed"));
    test::spin(50);
    bool done = false;
    store.flush([&] {
        done = true;
        EXPECT_EQ(test::readFile(f.board()), "changed");
    });
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 2000));
    EXPECT_FALSE(writer.hasPending());
}

TEST(CoalescingWriter, SerialisingFailureKeepsTheLastGoodFile)
{
    Fixture f;
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    CoalescingWriter writer(store);
    writer.setItem(DataFolderStore::boardKey, doc("good"));
    writer.writePending();
    ASSERT_TRUE(store.waitForIdle(5000));

    test::LogCapture log;
    writer.setItem(DataFolderStore::boardKey, std::make_shared<TextDocument>("bad", true));
    writer.writePending();
    ASSERT_TRUE(store.waitForIdle(5000));
    EXPECT_TRUE(log.contains("[pinora] could not persist state cyclic value"));
    EXPECT_EQ(test::readFile(f.board()), "good");
    EXPECT_EQ(store.getItem(DataFolderStore::boardKey), QByteArray("good"));
    // Not valid JSON in the store reads as nothing.
    EXPECT_TRUE(writer.getItem(DataFolderStore::boardKey).isNull());
}
