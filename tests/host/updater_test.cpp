#include "common/test_util.h"
#include "host/http_test_server.h"
#include "host/minisign.h"
#include "host/network_updater.h"
#include "host/self_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Releases signed by the real minisign with a key pair made for this test, an install of
// Pinora from the release archive in a temporary folder, and a release server on loopback.
struct Releases {
    QTemporaryDir tmp;
    test::HttpTestServer server;
    QString installRoot = tmp.filePath("apps/pinora");

    Releases()
    {
        makeKey("key");
        makeKey("other");
        writeTree(installRoot, "0.7.3");
    }

    void makeKey(const QString& name)
    {
        const auto run = test::runTool(
            "minisign", {"-G", "-W", "-p", tmp.filePath(name + ".pub"), "-s", tmp.filePath(name + ".key")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    QString publicKey(const QString& name = "key") const
    {
        return QString::fromUtf8(test::readFile(tmp.filePath(name + ".pub")));
    }

    // A Pinora install: bin/pinora and a file naming its version.
    void writeTree(const QString& root, const QByteArray& version)
    {
        QDir().mkpath(root + "/bin");
        test::writeFile(root + "/bin/pinora", "#!/bin/sh\necho " + version + "\n");
        QFile::setPermissions(root + "/bin/pinora",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        test::writeFile(root + "/VERSION", version);
    }

    // The release archive as the packager makes it: one top folder.
    QByteArray archive(const QByteArray& version)
    {
        const QString top = "pinora-" + QString::fromUtf8(version) + "-linux";
        writeTree(tmp.filePath("build/" + top), version);
        const QString out = tmp.filePath("release-" + QString::fromUtf8(version) + ".tar.gz");
        const auto run = test::runTool("tar", {"-czf", out, "-C", tmp.filePath("build"), top});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return test::readFile(out);
    }

    QByteArray sign(const QByteArray& bytes, const QString& key = "key", bool legacy = false)
    {
        const QString file = tmp.filePath("to-sign");
        test::writeFile(file, bytes);
        QStringList args{"-S",
                         "-s",
                         tmp.filePath(key + ".key"),
                         "-m",
                         file,
                         "-x",
                         file + ".minisig",
                         "-t",
                         "pinora release"};
        if (legacy)
            args << "-l";
        const auto run = test::runTool("minisign", args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return test::readFile(file + ".minisig");
    }

    void publish(const QByteArray& version, const QByteArray& signature, test::Answer download)
    {
        const QByteArray manifest = R"({"version":")" + version +
                                    R"(","notes":"n","pub_date":"2026-12-01T00:00:00Z",)"
                                    R"("platforms":{")" +
                                    updateTarget().toUtf8() + R"(":{"url":")" + server.origin().toUtf8() +
                                    R"(/release.tar.gz","signature":")" + signature.toBase64() + R"("}}})";
        server.route({}, "/latest.json", test::Answer::page(manifest, "application/json"));
        server.route({}, "/release.tar.gz", std::move(download));
    }

    UpdaterConfig config(const QString& key) const
    {
        return {server.origin() + "/latest.json", key, "0.7.3", {}, installRoot + "/bin"};
    }

    HostResult<std::optional<AvailableUpdate>> check(NetworkUpdater& updater)
    {
        std::optional<HostResult<std::optional<AvailableUpdate>>> result;
        updater.check(15000, [&](auto r) { result = std::move(r); });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(std::unexpected(QStringLiteral("no answer")));
    }

    HostResult<void> install(NetworkUpdater& updater, const AvailableUpdate& update,
                             std::vector<UpdateDownloadEvent>* events = nullptr)
    {
        std::optional<HostResult<void>> result;
        updater.downloadAndInstall(
            update,
            [&](const UpdateDownloadEvent& e) {
                if (events)
                    events->push_back(e);
            },
            [&](HostResult<void> r) { result = std::move(r); });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(std::unexpected(QStringLiteral("no answer")));
    }

    QByteArray installedVersion() const { return test::readFile(installRoot + "/VERSION"); }
    QStringList besideInstall() const
    {
        return QDir(tmp.filePath("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

} // namespace

TEST(Updater, AVerifiedReleaseIsSwappedInAndTheOldKeptUntilTheNewStarts)
{
    REQUIRE_TOOL("minisign");
    for (const bool legacy : {false, true}) {
        Releases r;
        const QByteArray release = r.archive("1.5.0");
        r.publish("1.5.0", r.sign(release, "key", legacy), test::Answer::page(release, "application/gzip"));
        // The key as build settings carry it: the whole key file in base64.
        NetworkUpdater updater(r.config(QString::fromLatin1(r.publicKey().toUtf8().toBase64())));
        const auto found = r.check(updater);
        ASSERT_TRUE(found && *found) << (found ? "nothing newer" : found.error().toStdString());
        EXPECT_EQ((*found)->version, "1.5.0");
        EXPECT_EQ((*found)->target, updateTarget());

        std::vector<UpdateDownloadEvent> events;
        const auto installed = r.install(updater, **found, &events);
        ASSERT_TRUE(installed) << installed.error().toStdString();
        EXPECT_EQ(r.installedVersion(), "1.5.0");
        EXPECT_EQ(test::readFile(self_replace::replacedFolder(r.installRoot) + "/VERSION"), "0.7.3");
        EXPECT_EQ(r.besideInstall(), QStringList({".pinora-replaced", "pinora"})) << "no staging left";
        EXPECT_EQ(updater.relaunchPath(), r.installRoot + "/bin/pinora");

        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front().kind, UpdateDownloadEvent::Kind::Started);
        EXPECT_EQ(events.front().length, release.size());
        EXPECT_EQ(events.back().kind, UpdateDownloadEvent::Kind::Finished);
        qint64 received = 0;
        for (const auto& e : events)
            if (e.kind == UpdateDownloadEvent::Kind::Progress)
                received += e.length;
        EXPECT_EQ(received, release.size());

        self_replace::removeLeftovers(r.installRoot);
        EXPECT_EQ(r.besideInstall(), QStringList({"pinora"}));
    }
}

TEST(Updater, NothingNewerOrAnUnreadableManifestOffersNothing)
{
    REQUIRE_TOOL("minisign");
    test::Answer endless = test::Answer::page(R"({"version":"9.0.0","notes":")", "application/json");
    endless.drip = QByteArray(64 * 1024, 'a');
    endless.dripMs = 1;
    struct Case {
        const char* name;
        std::optional<test::Answer> manifest;
        bool error;
    } cases[] = {
        {"same version", test::Answer::page(R"({"version":"0.7.3-hotfix"})", "application/json"), false},
        {"not JSON", test::Answer::page("<html></html>", "text/html"), true},
        {"no version", test::Answer::page(R"({"notes":"x"})", "application/json"), true},
        {"100 MB", endless, true},
        {"server error", test::Answer::withStatus(500, "Internal Server Error"), true},
        {"no entry for this platform",
         test::Answer::page(R"({"version":"2.0.0","platforms":{"plan9-mips":{}}})", "application/json"),
         true},
    };
    for (const auto& c : cases) {
        Releases r;
        r.server.route({}, "/latest.json", *c.manifest);
        NetworkUpdater updater(r.config(r.publicKey()));
        const auto found = r.check(updater);
        EXPECT_EQ(!found, c.error) << c.name;
        if (found) {
            EXPECT_FALSE(*found) << c.name;
        }
    }
}

TEST(Updater, ARefusedReleaseLeavesTheInstallAsItWas)
{
    REQUIRE_TOOL("minisign");
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/release.tar.gz").arg(closed.serverPort());
    closed.close();

    struct Case {
        const char* name;
        // Changes what is published (the archive, its signature, the answer) or the update.
        std::function<void(Releases&, QByteArray& release, QByteArray& signature, test::Answer& answer)>
            publish;
        std::function<void(Releases&, AvailableUpdate&)> change;
        const char* error;
    } cases[] = {
        {"missing signature",
         {},
         [](Releases&, AvailableUpdate& u) { u.signature.clear(); },
         "not a minisign signature"},
        {"another key",
         [](Releases& r, QByteArray& release, QByteArray& sig, test::Answer&) {
             sig = r.sign(release, "other");
         },
         {},
         "another key"},
        {"tampered file",
         [](Releases&, QByteArray&, QByteArray&, test::Answer& a) { a.body[a.body.size() / 2] ^= 0x20; },
         {},
         "does not match"},
        {"truncated file",
         [](Releases&, QByteArray&, QByteArray&, test::Answer& a) { a.body.chop(a.body.size() / 2); },
         {},
         "does not match"},
        {"altered trusted comment",
         [](Releases&, QByteArray&, QByteArray& sig, test::Answer&) {
             sig.replace("trusted comment: pinora release", "trusted comment: pinora releasf");
         },
         {},
         "trusted comment"},
        {"download stops half way",
         [](Releases&, QByteArray&, QByteArray&, test::Answer& a) {
             a.headers.push_back({"Content-Length", QByteArray::number(a.body.size())});
             a.contentLength = false;
             a.body.chop(a.body.size() / 2);
         },
         {},
         ""},
        {"server error",
         [](Releases&, QByteArray&, QByteArray&, test::Answer& a) {
             a = test::Answer::withStatus(500, "Oops", "x");
         },
         {},
         "500"},
        {"no network", {}, [&](Releases&, AvailableUpdate& u) { u.url = nowhere; }, ""},
        {"not a release archive",
         [](Releases& r, QByteArray& release, QByteArray& sig, test::Answer& a) {
             release = "signed, but no archive";
             sig = r.sign(release);
             a.body = release;
         },
         {},
         "unpack"},
    };
    for (const auto& c : cases) {
        Releases r;
        QByteArray release = r.archive("1.5.0");
        QByteArray signature = r.sign(release);
        test::Answer answer = test::Answer::page(release, "application/gzip");
        if (c.publish)
            c.publish(r, release, signature, answer);
        r.publish("1.5.0", signature, answer);
        NetworkUpdater updater(r.config(r.publicKey()));
        const auto found = r.check(updater);
        ASSERT_TRUE(found && *found) << c.name;
        AvailableUpdate update = **found;
        if (c.change)
            c.change(r, update);
        const auto installed = r.install(updater, update);
        ASSERT_FALSE(installed) << c.name;
        EXPECT_TRUE(installed.error().contains(QString::fromUtf8(c.error)))
            << c.name << ": " << installed.error().toStdString();
        EXPECT_EQ(r.installedVersion(), "0.7.3") << c.name;
        EXPECT_EQ(r.besideInstall(), QStringList({"pinora"})) << c.name;
        EXPECT_TRUE(updater.relaunchPath().isEmpty()) << c.name;
    }
}

TEST(Updater, OnlyAnArchiveInstallTheUserOwnsIsReplaced)
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("build"));
    test::writeFile(tmp.filePath("build/pinora"), "x");
    EXPECT_FALSE(self_replace::installRoot(tmp.filePath("build"))) << "a build folder";
    EXPECT_FALSE(self_replace::installRoot("/usr/bin")) << "the package manager's";
    QDir().mkpath(tmp.filePath("app/bin"));
    test::writeFile(tmp.filePath("app/bin/pinora"), "x");
    QFile::setPermissions(tmp.filePath("app/bin/pinora"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto root = self_replace::installRoot(tmp.filePath("app/bin"));
    ASSERT_TRUE(root) << root.error().toStdString();
    EXPECT_EQ(*root, QFileInfo(tmp.filePath("app")).canonicalFilePath());
}

TEST(Updater, ReadsMinisignKeysInEveryForm)
{
    REQUIRE_TOOL("minisign");
    Releases r;
    const QString file = r.publicKey();
    const QString line = file.split('\n').value(1);
    const QString base64 = QString::fromLatin1(file.toUtf8().toBase64());
    EXPECT_EQ(base64.size(), 152);
    const auto a = minisign::parsePublicKey(file);
    ASSERT_TRUE(a);
    for (const QString& form : {line, base64}) {
        const auto b = minisign::parsePublicKey(form);
        ASSERT_TRUE(b) << form.toStdString();
        EXPECT_EQ(b->key, a->key);
        EXPECT_EQ(b->keyId, a->keyId);
    }
    for (const QString& bad : {QString(), QStringLiteral("RWQ"), QString(line).replace(0, 2, "AA")})
        EXPECT_FALSE(minisign::parsePublicKey(bad)) << bad.toStdString();
}
