#include "common/faulty_host.h"
#include "common/test_util.h"
#include "host/local_host_services.h"
#include "persistence/coalescing_writer.h"
#include "persistence/data_folder_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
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
    PausingHost host{{{BaseDirectory::AppData, data},
                      {BaseDirectory::AppConfig, tmp.filePath("config")},
                      {BaseDirectory::AppLocalData, data},
                      {BaseDirectory::AppCache, tmp.filePath("cache")},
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

std::shared_ptr<const PendingDocument> doc(const QByteArray& text)
{
    return std::make_shared<TextDocument>(text);
}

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

namespace {

struct FaultyFixture {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data");
    test::FaultyHost host{{{BaseDirectory::AppData, data}, {BaseDirectory::AppLocalData, data}}};
    QString board() const { return data + "/board.json"; }
};

} // namespace

// A file that exists but cannot be read may be the user's only copy: its key lives in memory
// only, and neither a write nor a removal touches the file. The other document is still read.
TEST(DataFolderStore, AnUnreadableFileIsNeverWrittenOrDeleted)
{
    FaultyFixture f;
    test::writeFile(f.board(), "the only copy");
    test::writeFile(f.data + "/settings.json", "settings");
    f.host.makeUnreadable("board.json");
    DataFolderStore store(f.host);
    const auto opened = store.open();
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().contains("Permission denied"));
    EXPECT_EQ(store.getItem(DataFolderStore::settingsKey), QByteArray("settings"));
    EXPECT_FALSE(store.getItem(DataFolderStore::boardKey));
    ASSERT_TRUE(store.unreadable().contains(DataFolderStore::boardKey));
    EXPECT_TRUE(store.unreadable().at(DataFolderStore::boardKey).contains(f.board()));
    EXPECT_FALSE(store.hasUnsavedChanges());

    QSignalSpy status(&store, &DataFolderStore::saveStatusChanged);
    store.setItem(DataFolderStore::boardKey, "edit");
    store.removeItem(DataFolderStore::boardKey);
    store.setDocument(DataFolderStore::boardKey, doc("later edit"));
    store.setItem(DataFolderStore::settingsKey, "new settings");
    ASSERT_TRUE(store.waitForIdle(5000));
    test::spin(50);
    EXPECT_EQ(test::readFile(f.board()), "the only copy");
    EXPECT_FALSE(QFile::exists(f.board() + ".tmp"));
    EXPECT_EQ(store.getItem(DataFolderStore::boardKey), QByteArray("later edit"));
    EXPECT_EQ(test::readFile(f.data + "/settings.json"), "new settings");
    EXPECT_EQ(store.unsavedKeys(), QStringList{DataFolderStore::boardKey});
    EXPECT_EQ(status.count(), 1);
}

// A failed write is tried again on a growing delay until one gets through, with the reason kept
// meanwhile; retryNow() does not wait for the delay.
TEST(DataFolderStore, FailedWritesAreRetriedUntilOneSucceeds)
{
    FaultyFixture f;
    DataFolderStore store(f.host);
    ASSERT_TRUE(store.open());
    QSignalSpy status(&store, &DataFolderStore::saveStatusChanged);
    f.host.diskFull = true;
    store.setItem(DataFolderStore::boardKey, "edit");
    ASSERT_TRUE(test::waitUntil([&] { return store.failing().contains(DataFolderStore::boardKey); }));
    EXPECT_TRUE(store.failing().at(DataFolderStore::boardKey).endsWith("No space left on device"));
    EXPECT_EQ(store.unsavedKeys(), QStringList{DataFolderStore::boardKey});
    EXPECT_EQ(status.count(), 1);

    // First retry after a second, the next after two more.
    ASSERT_TRUE(test::waitUntil([&] { return f.host.writesRefused == 2; }, 1500));
    test::spin(1200);
    EXPECT_EQ(f.host.writesRefused, 2) << "the delay grows";
    ASSERT_TRUE(test::waitUntil([&] { return f.host.writesRefused == 3; }, 1500));
    EXPECT_EQ(status.count(), 1) << "the same failure again is no news";

    f.host.diskFull = false;
    store.retryNow();
    ASSERT_TRUE(test::waitUntil([&] { return store.failing().empty(); }, 1000));
    EXPECT_EQ(test::readFile(f.board()), "edit");
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_EQ(status.count(), 2);
    test::spin(1200);
    EXPECT_EQ(f.host.writesRefused, 3) << "no retry after success";
}

// On a real full disk the reason is the system's, not "Unknown error", and no half-written
// temporary file is left to take the space a retry needs.
TEST(DataFolderStore, AFullDiskSaysSoAndLeavesNoPartialFile)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QDir().mkpath(data);
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", data}) != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{data};
    LocalHostServices host({{BaseDirectory::AppData, data}, {BaseDirectory::AppLocalData, data}});
    DataFolderStore store(host);
    ASSERT_TRUE(store.open());
    store.setItem(DataFolderStore::boardKey, QByteArray(1 << 20, 'x'));
    ASSERT_TRUE(test::waitUntil([&] { return store.failing().contains(DataFolderStore::boardKey); }));
    const QString reason = store.failing().at(DataFolderStore::boardKey);
    EXPECT_TRUE(reason.endsWith("No space left on device")) << reason.toStdString();
    EXPECT_FALSE(QFile::exists(data + "/board.json.tmp"));

    store.setItem(DataFolderStore::boardKey, "fits");
    ASSERT_TRUE(test::waitUntil([&] { return store.failing().empty(); }));
    EXPECT_EQ(test::readFile(data + "/board.json"), "fits");
    store.waitForIdle(5000);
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
