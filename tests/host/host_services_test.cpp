#include "common/test_util.h"
#include "host/local_host_services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

struct Fixture {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data/com.pinora.app");
    QString config = tmp.filePath("config/com.pinora.app");
    QString outside = tmp.filePath("elsewhere");
    QList<QUrl> opened;
    LocalHostServices host{{{BaseDirectory::AppData, data},
                            {BaseDirectory::AppLocalData, data},
                            {BaseDirectory::AppConfig, config},
                            {BaseDirectory::AppCache, tmp.filePath("cache/com.pinora.app")},
                            {BaseDirectory::AppLog, tmp.filePath("data/com.pinora.app/logs")}},
                           [this](const QUrl& u) {
                               opened << u;
                               return true;
                           }};
    Fixture()
    {
        QDir().mkpath(data + "/assets");
        QDir().mkpath(outside);
        test::writeFile(outside + "/secret.txt", "secret");
    }
};

} // namespace

TEST(HostServices, FileServiceStaysInsideTheAppDirectories)
{
    Fixture f;
    ASSERT_TRUE(QFile::link(f.outside, f.data + "/link-out"));
    ASSERT_TRUE(QFile::link(f.outside + "/nothing-yet", f.data + "/dangling-out"));

    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"board.json", true},
        {"assets/abc.png", true},
        {"assets/../board.json", true},
        {"../escape.txt", false},
        {"assets/../../escape.txt", false},
        {"link-out/secret.txt", false}, // a symlink that points out of the folder
        {"dangling-out", false},        // and one whose target does not exist yet
    };
    for (const auto& c : cases) {
        const auto write = f.host.writeFile(c.path, "x");
        EXPECT_EQ(write.has_value(), c.allowed) << c.path;
        if (!c.allowed)
            EXPECT_TRUE(write.error().startsWith("forbidden path")) << c.path;
        EXPECT_EQ(f.host.exists(c.path).has_value(), c.allowed) << c.path;
    }
    EXPECT_FALSE(f.host.readFile(f.outside + "/secret.txt"));
    EXPECT_FALSE(f.host.writeFile("/etc/pinora-test", "x"));
    EXPECT_FALSE(f.host.remove(f.outside + "/secret.txt"));
    EXPECT_FALSE(f.host.rename("board.json", f.outside + "/stolen.json"));
    EXPECT_EQ(test::readFile(f.outside + "/secret.txt"), "secret");
    // Other per-user directories of the app are in scope too.
    EXPECT_TRUE(f.host.mkdir(QString(), true, BaseDirectory::AppConfig));
    EXPECT_TRUE(f.host.writeFile("state.json", "{}", BaseDirectory::AppConfig));
}

TEST(HostServices, SavedDialogPathIsGrantedExactly)
{
    Fixture f;
    const QString picked = f.outside + "/backup.zip";
    EXPECT_FALSE(f.host.writeFile(picked, "zip"));
    f.host.grantPath(picked);
    EXPECT_TRUE(f.host.writeFile(picked, "zip"));
    EXPECT_EQ(test::readFile(picked), "zip");
    EXPECT_FALSE(f.host.writeFile(f.outside + "/other.zip", "zip"));
}

TEST(HostServices, WriteRenameAndDirectoryListing)
{
    Fixture f;
    ASSERT_TRUE(f.host.mkdir("assets", true));
    ASSERT_TRUE(f.host.writeFile("board.json.tmp", "new"));
    ASSERT_TRUE(f.host.writeFile("board.json", "old"));
    ASSERT_TRUE(f.host.rename("board.json.tmp", "board.json"));
    EXPECT_EQ(*f.host.readFile("board.json"), "new");
    EXPECT_FALSE(*f.host.exists("board.json.tmp"));
    auto entries = f.host.readDir(QString());
    ASSERT_TRUE(entries);
    QStringList files, dirs;
    for (const auto& e : *entries)
        (e.isFile ? files : dirs) << e.name;
    EXPECT_EQ(files, QStringList{"board.json"});
    EXPECT_EQ(dirs, QStringList{"assets"});
    EXPECT_FALSE(f.host.readFile("missing.json"));
}

TEST(HostServices, OpenerAllowsOnlyItsSchemesAndDataFolderFiles)
{
    Fixture f;
    const struct {
        const char* url;
        bool allowed;
    } urls[] = {{"https://example.com/page", true},
                {"http://example.com", true},
                {"mailto:a@b.c", true},
                {"tel:+441234", true},
                {"file:///etc/passwd", false},
                {"javascript:alert(1)", false},
                {"ftp://example.com", false},
                {"https://", false},
                {"not a url", false}};
    for (const auto& c : urls)
        EXPECT_EQ(f.host.openUrl(c.url).has_value(), c.allowed) << c.url;

    test::writeFile(f.data + "/assets/doc.pdf", "%PDF");
    EXPECT_TRUE(f.host.openPath(f.data + "/assets/doc.pdf"));
    EXPECT_TRUE(f.host.openPath("assets/doc.pdf"));
    EXPECT_FALSE(f.host.openPath(f.outside + "/secret.txt"));
    EXPECT_FALSE(f.host.openPath(f.data + "/assets/../../elsewhere/secret.txt"));
    EXPECT_FALSE(f.host.openPath(f.data));
    EXPECT_EQ(f.opened.size(), 6); // four URLs and the same file twice
}

TEST(HostServices, ProcessMayRestartButNotExit)
{
    Fixture f;
    EXPECT_FALSE(f.host.exit(0));
    EXPECT_FALSE(f.host.restartRequested());
    EXPECT_TRUE(f.host.restart());
    EXPECT_TRUE(f.host.restartRequested());
    EXPECT_EQ(f.host.appVersion(), "0.7.3");
}

TEST(HostServices, DataFolderIsTheAppSupportFolderJoinedWithTheIdentifier)
{
    EXPECT_TRUE(standardDirectory(BaseDirectory::AppData).endsWith("/com.pinora.app"));
    LocalHostServices host;
    EXPECT_EQ(host.resolveDirectory(BaseDirectory::AppData), standardDirectory(BaseDirectory::AppData));
}
