#include "common/test_util.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/asset_sweep.h"
#include "persistence/media_types.h"
#include "support/thread_priority.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace pinora;
using namespace std::chrono_literals;

namespace {

struct Fixture {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data");
    LocalHostServices host{{{BaseDirectory::AppData, data}}};
    std::chrono::milliseconds now{1'000'000};
    AssetStore assets{host, [this] { return now; }};
    Fixture() { QDir().mkpath(data + "/assets"); }
    QStringList files() const { return QDir(data + "/assets").entryList(QDir::Files, QDir::Name); }
};

QByteArray png(int w = 4, int h = 3)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "png");
    return out;
}

} // namespace

TEST(MediaTypes, LookupsBothWays)
{
    const struct {
        const char* mime;
        const char* ext;
    } toExt[] = {{"image/jpeg", ".jpg"},
                 {"image/png", ".png"},
                 {"text/markdown", ".md"},
                 {"application/x-unknown", ".bin"},
                 {"", ".bin"},
                 {"IMAGE/PNG", ".bin"}};
    for (const auto& c : toExt)
        EXPECT_EQ(extensionForMime(c.mime), c.ext) << c.mime;

    const struct {
        const char* name;
        const char* mime;
    } toMime[] = {{"photo.JPEG", "image/jpeg"},
                  {"photo.jpg", "image/jpeg"},
                  {"NOTES.MD", "text/markdown"},
                  {"report", "application/octet-stream"},
                  {"archive.tar.gz", "application/octet-stream"},
                  {"deck.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
                  {"x.bin", "application/octet-stream"},
                  {".hidden", "application/octet-stream"}};
    for (const auto& c : toMime)
        EXPECT_EQ(mimeForFileName(c.name), c.mime) << c.name;
}

TEST(AssetStore, PutGetAndReplaceUnderAnotherExtension)
{
    Fixture f;
    const QString id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    ASSERT_TRUE(f.assets.putSync(id, {"jpeg bytes", "image/jpeg"}));
    EXPECT_EQ(f.files(), QStringList{id + ".jpg"});
    auto blob = f.assets.getSync(id);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->bytes, "jpeg bytes");
    EXPECT_EQ(blob->mime, "image/jpeg");

    ASSERT_TRUE(f.assets.putSync(id, {"png bytes", "image/png"}));
    EXPECT_EQ(f.files(), QStringList{id + ".png"});
    EXPECT_EQ(f.assets.getSync(id)->mime, "image/png");
    EXPECT_EQ(*f.assets.pathSync(id), f.data + "/assets/" + id + ".png");

    ASSERT_TRUE(f.assets.putSync("blob", {"?", "application/x-thing"}));
    EXPECT_EQ(f.assets.getSync("blob")->mime, "application/octet-stream");
    EXPECT_TRUE(f.files().contains("blob.bin"));

    EXPECT_FALSE(f.assets.getSync("missing"));
    ASSERT_TRUE(f.assets.deleteSync({id, "missing"}));
    EXPECT_FALSE(f.assets.getSync(id));
    EXPECT_TRUE(f.assets.deleteSync({}));
}

TEST(AssetStore, FindsAssetsStoredBehindItsBackAndIgnoresTmpFiles)
{
    Fixture f;
    ASSERT_TRUE(f.assets.keysSync()); // index built, empty
    test::writeFile(f.data + "/assets/late.png", "x");
    test::writeFile(f.data + "/assets/half.png.tmp", "x");
    EXPECT_TRUE(f.assets.getSync("late")); // one re-listing on a miss
    EXPECT_EQ(*f.assets.keysSync(), QStringList{"late"});
    EXPECT_FALSE(f.assets.getSync("half.png"));
}

TEST(AssetStore, HostileIdsNeverReachTheDisk)
{
    Fixture f;
    test::writeFile(f.data + "/board.json", "{}");
    for (const char* id : {"../board", "..", ".hidden", "a/b", "a\\b", "", "id with space", "x\nnl"}) {
        EXPECT_FALSE(f.assets.putSync(id, {"x", "text/plain"})) << id;
        EXPECT_FALSE(f.assets.getSync(id)) << id;
        EXPECT_FALSE(f.assets.pathSync(id)) << id;
    }
    EXPECT_FALSE(f.assets.putSync(QString(200, 'a'), {"x", "text/plain"}));
    EXPECT_EQ(test::readFile(f.data + "/board.json"), "{}");
    EXPECT_TRUE(f.files().isEmpty());
}

TEST(AssetStore, DisplayHandlesAreMadeOnceAndFreedOnRelease)
{
    Fixture f;
    ASSERT_TRUE(f.assets.putSync("pic", {png(), "image/png"}));
    ASSERT_TRUE(f.assets.putSync("junk", {"not a picture", "image/png"}));
    auto first = f.assets.displayHandle("pic");
    first.waitForFinished();
    EXPECT_EQ(first.result().size(), QSize(4, 3));
    EXPECT_TRUE(f.assets.hasDisplayHandle("pic"));

    test::LogCapture log;
    auto junk = f.assets.displayHandle("junk");
    junk.waitForFinished();
    EXPECT_TRUE(junk.result().isNull());
    EXPECT_TRUE(log.contains("[pinora] could not load asset junk"));

    ASSERT_TRUE(f.assets.release({"pic"}));
    EXPECT_FALSE(f.assets.hasDisplayHandle("pic"));
    EXPECT_FALSE(f.assets.getSync("pic"));
}

#ifdef Q_OS_LINUX
// The store's work gives way to the UI thread for real: Qt's thread priorities change nothing
// under Linux's default policy, so a decode could hold back frames on a busy machine.
TEST(AssetStore, WorkRunsBelowTheCallersPriority)
{
    Fixture f;
    const auto nice = [] {
        errno = 0;
        return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    };
    const int caller = nice();
    // Waiting on the semaphore, not on the future, so the store's threads run the work: a wait
    // on a future may take a task that has not started onto this thread.
    QSemaphore ran;
    QFuture<int> work = f.assets.run([&] {
        const int n = nice();
        ran.release();
        return n;
    });
    ran.acquire();
    EXPECT_GT(work.result(), caller);
    EXPECT_EQ(nice(), caller);

    // Work that does run here (taken over by a wait) leaves this thread's priority alone.
    lowerThreadPriority();
    EXPECT_EQ(nice(), caller);
}
#endif

TEST(AssetSweep, KeepsReferencedAndRecentAssetsAndDeletesTheRest)
{
    Fixture f;
    QSet<QString> referenced{"kept"};
    AssetSweep sweep(f.assets, [&] { return referenced; });
    for (const char* id : {"kept", "old", "fresh"})
        ASSERT_TRUE(f.assets.putSync(id, {"x", "image/png"}));
    test::writeFile(f.data + "/assets/leftover.png.tmp", "x");

    f.now += 10s; // all three stored ten seconds ago: still recent
    EXPECT_TRUE(sweep.runNow()->isEmpty());

    f.now += 55s; // "fresh" is stored again now: only its new put counts
    ASSERT_TRUE(f.assets.putSync("fresh", {"y", "image/png"}));
    auto removed = sweep.runNow();
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, QStringList{"old"});
    EXPECT_EQ(f.files(), (QStringList{"fresh.png", "kept.png", "leftover.png.tmp"}));

    f.now += 61s;
    referenced.clear();
    EXPECT_EQ(*sweep.runNow(), (QStringList{"fresh", "kept"}));
    EXPECT_EQ(f.files(), QStringList{"leftover.png.tmp"});
}

TEST(AssetSweep, ScheduledRunAndFailure)
{
    Fixture f;
    AssetSweep sweep(f.assets, [] { return QSet<QString>(); });
    QSignalSpy swept(&sweep, &AssetSweep::swept);
    ASSERT_TRUE(f.assets.putSync("gone", {"x", "image/png"}));
    f.now += 61s;
    sweep.schedule(50);
    sweep.schedule(50); // one timer: the second call only restarts the wait
    ASSERT_TRUE(test::waitUntil([&] { return swept.count() == 1; }));
    EXPECT_EQ(swept.at(0).at(0).toStringList(), QStringList{"gone"});
    test::spin(150);
    EXPECT_EQ(swept.count(), 1);

    QDir(f.data + "/assets").removeRecursively();
    test::writeFile(f.data + "/assets", "a file where the folder was");
    test::LogCapture log;
    EXPECT_FALSE(sweep.runNow());
    EXPECT_TRUE(log.contains("[pinora] asset sweep failed"));
}

TEST(AssetSweep, SuspendedRunsWaitForResume)
{
    Fixture f;
    AssetSweep sweep(f.assets, [] { return QSet<QString>(); });
    QSignalSpy swept(&sweep, &AssetSweep::swept);
    ASSERT_TRUE(f.assets.putSync("restored", {"x", "image/png"}));
    f.now += 61s; // a long restore: the asset is no longer recent, nor referenced yet
    sweep.suspend();
    sweep.schedule(10);
    test::spin(150);
    EXPECT_EQ(swept.count(), 0);
    EXPECT_TRUE(f.assets.getSync("restored"));
    sweep.resume();
    ASSERT_TRUE(test::waitUntil([&] { return swept.count() == 1; }));
}
