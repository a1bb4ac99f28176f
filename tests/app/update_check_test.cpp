/*
 * Tests the update check from version comparison and manifest parsing through applyCheck, which
 * turns a running version and a parsed manifest into an UpdateState, up to the UpdateController
 * that fetches the manifest and drives an install. The Controller fixture joins a local
 * HttpTestServer, a real NetworkHttpService and a ScriptedUpdater into one UpdateHost. Manifest
 * checks therefore go over a real socket, while the updater's answers are fed in by hand.
 * UpdateStore holds the state that each step reads and replaces. Asynchronous results are awaited
 * by spinning the event loop with test::waitUntil.
 */
#include "app/release_manifest.h"
#include "app/update_controller.h"
#include "app/update_store.h"
#include "common/test_util.h"
#include "host/http_service.h"
#include "host/http_test_server.h"
#include "host/updater_service.h"
#include "support/version_compare.h"

#include <QDateTime>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pinora;

TEST(UpdateCheck, ComparesVersionsByTheirNumberedParts)
{
    // sign is the expected sign of compareVersions(a, b). The rows expect numeric parts compared
    // as numbers (1.10.0 beats 1.9.3), missing or empty parts to count as zero ("1.2" and "1.2.0",
    // "" and "0", "1..2" and "1.0.2"), and trailing suffixes or a leading v to be ignored.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.10.0", "1.9.3", 1},       {"1.2", "1.2.0", 0},     {"1.2.0-beta", "1.2.0", 0},
        {"1.4.0-hotfix", "1.4.0", 0}, {"v1.2", "0.2", 0},      {"1.3.9", "1.4.0", -1},
        {"2", "1.99.99", 1},          {"1.2.3x", "1.2.3", 0},  {"", "0", 0},
        {"1..2", "1.0.2", 0},         {"0.7.3", "0.7.10", -1},
    };
    for (const auto& c : cases) {
        const int r = compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // (r > 0) - (r < 0) reduces any magnitude to -1, 0 or 1, so compareVersions may return any
        // integer of the right sign. The swapped call below must give the opposite sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int back = compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a));
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(UpdateCheck, ReadsTheManifestsFieldsAndRefusesOnesWithoutAVersion)
{
    // Whitespace around version and message is expected to be trimmed, and an empty notes string
    // becomes absent.
    const auto full = parseReleaseManifest(
        R"({"version":" 1.5.0 ","minimumVersion":"1.4.0","message":"  Hello  ","notes":"","platforms":{}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->version, "1.5.0");
    EXPECT_EQ(full->minimumVersion, "1.4.0");
    EXPECT_EQ(full->message, "Hello");
    EXPECT_FALSE(full->notes); // blank counts as absent

    // Only version is required: fields of the wrong JSON type, such as a numeric minimumVersion or
    // a null message, read as absent instead of rejecting the manifest.
    const auto odd = parseReleaseManifest(R"({"version":"2","minimumVersion":3,"message":null})");
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->minimumVersion);
    EXPECT_FALSE(odd->message);

    // Rejected inputs are empty or non-JSON text, a top-level array or string, an object without
    // version, a blank or numeric version, and truncated JSON.
    for (const char* bad : {"", "not json", "[\"1.0\"]", "\"1.0\"", "{}", R"({"version":"   "})",
                            R"({"version":1.5})", R"({"version":"1.0")"})
        EXPECT_FALSE(parseReleaseManifest(bad)) << bad;
    // A 5000-level nested value inside an otherwise valid manifest must also make parsing fail.
    EXPECT_FALSE(parseReleaseManifest("{\"version\":\"1\",\"x\":" + test::nestedJson(5000) + "}"));
}

TEST(UpdateCheck, StateAfterACheck)
{
    // blocked means the running version is below minimumVersion. In the expired row, 1.5.0 equals
    // the newest release, so nothing is offered, yet it is still blocked by minimum 1.6.0. An
    // empty running version gives neither an offer nor a block, only the message.
    struct Case {
        const char* name;
        QString running;
        QByteArray manifest;
        std::optional<QString> available;
        std::optional<QString> message;
        bool blocked;
    } cases[] = {
        {"hotfix of the running version", "1.4.0", R"({"version":"1.4.0-hotfix"})", {}, {}, false},
        {"newer, minimum met",
         "1.4.0",
         R"({"version":"1.5.0","minimumVersion":"1.4.0"})",
         "1.5.0",
         {},
         false},
        {"below the minimum", "1.3.9", R"({"version":"1.5.0","minimumVersion":"1.4.0"})", "1.5.0", {}, true},
        {"expired", "1.5.0", R"({"version":"1.5.0","minimumVersion":"1.6.0"})", {}, {}, true},
        {"message alone",
         "1.5.0",
         R"({"version":"1.5.0","message":"Maintenance on Sunday"})",
         {},
         "Maintenance on Sunday",
         false},
        {"version unknown",
         "",
         R"({"version":"9.0.0","minimumVersion":"8.0.0","message":"m"})",
         {},
         "m",
         false},
    };
    for (const auto& c : cases) {
        // Starting from a default state means no earlier dismissal can hide the result.
        const UpdateState s = applyCheck({}, c.running, parseReleaseManifest(c.manifest));
        EXPECT_EQ(s.current, c.running) << c.name;
        EXPECT_EQ(s.available, c.available) << c.name;
        EXPECT_EQ(s.message, c.message) << c.name;
        EXPECT_EQ(s.blocked, c.blocked) << c.name;
        // showsPrompt must hold only when the state is not blocked and has an offer or a message.
        EXPECT_EQ(s.showsPrompt(), !c.blocked && (c.available || c.message)) << c.name;
    }
}

TEST(UpdateCheck, ADismissalHoldsUntilTheOfferOrTheMessageChanges)
{
    UpdateStore store;
    // Each check passes the store's own previous state back into applyCheck, so a dismissal
    // carries from one check to the next. A nullptr manifest passes std::nullopt, as an unreadable
    // manifest would.
    const auto check = [&](const char* manifest) {
        store.set(
            applyCheck(store.state(), "1.0.0", manifest ? parseReleaseManifest(manifest) : std::nullopt));
    };
    check(R"({"version":"1.0.0","message":"Read this"})");
    ASSERT_TRUE(store.state().showsPrompt());
    store.dismiss();
    EXPECT_FALSE(store.state().showsPrompt());
    check(R"({"version":"1.0.0","message":"Read this"})");
    EXPECT_FALSE(store.state().showsPrompt()) << "same message: stays dismissed";
    // With no manifest, the previous state is expected to survive whole, including dismissed and
    // the message.
    check(nullptr);
    EXPECT_TRUE(store.state().dismissed) << "an offline check keeps everything";
    EXPECT_EQ(store.state().message, "Read this");
    check(R"({"version":"1.0.0","message":"Read this too"})");
    EXPECT_TRUE(store.state().showsPrompt()) << "a new message shows again";
    store.dismiss();
    // Same message but a newer version: the changed offer clears the dismissal.
    check(R"({"version":"1.1.0","message":"Read this too"})");
    EXPECT_TRUE(store.state().showsPrompt()) << "a new version shows again";
}

namespace {

AvailableUpdate release(const QString& version)
{
    AvailableUpdate u;
    u.version = version;
    return u;
}

// The updater as the controller sees it, answering as a test scripts it.
class ScriptedUpdater : public UpdaterService {
public:
    // While checkAnswer is unset, check never replies. Once it is set, the reply is posted through
    // a zero-delay timer, so it arrives on a later event-loop turn rather than inside check.
    std::optional<HostResult<std::optional<AvailableUpdate>>> checkAnswer;
    int checks = 0;
    int closes = 0;
    // These keep the handlers from the last downloadAndInstall, so the test can fire download
    // events and the final result itself. A non-null done shows that the download has begun.
    ProgressHandler progress;
    DoneReply done;

    void check(int, CheckReply reply) override
    {
        ++checks;
        if (checkAnswer)
            QTimer::singleShot(0, [reply, a = *checkAnswer] { reply(a); });
    }
    void downloadAndInstall(const AvailableUpdate&, ProgressHandler p, DoneReply d) override
    {
        progress = std::move(p);
        done = std::move(d);
    }
    void close() override { ++closes; }
};

struct Controller {
    // manifestUrl defaults to the test server's /release/latest.json. This works because server is
    // declared, and so constructed, before manifestUrl.
    explicit Controller(const QString& url = {})
        : manifestUrl(url.isEmpty() ? server.origin() + "/release/latest.json" : url)
    {
    }

    test::HttpTestServer server;
    NetworkHttpService http;
    ScriptedUpdater updater;
    UpdateStore store;
    QString version = QStringLiteral("1.4.0");
    int flushes = 0;
    int restarts = 0;
    QString manifestUrl;
    // The lambda runs during construction, after every member it points at has been built.
    // appVersion reads version at call time. flush counts, then continues on the next event-loop
    // turn. restart only counts and reports success.
    UpdateController controller{store, [this] {
                                    UpdateHost h;
                                    h.http = &http;
                                    h.updater = &updater;
                                    h.manifestUrl = manifestUrl;
                                    h.appVersion = [this] { return version; };
                                    h.flush = [this](std::function<void()> then) {
                                        ++flushes;
                                        QTimer::singleShot(0, then);
                                    };
                                    h.restart = [this]() -> HostResult<void> {
                                        ++restarts;
                                        return {};
                                    };
                                    return h;
                                }()};

    // Waits up to 20 s for the callback. On timeout the expectation fails and Offline is returned,
    // so the caller still gets a value.
    CheckResult check()
    {
        std::optional<CheckResult> result;
        controller.check([&](CheckResult r) { result = r; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(CheckResult::Offline);
    }
};

test::Answer json(QByteArray body)
{
    return test::Answer::page(std::move(body), "application/json");
}

} // namespace

TEST(UpdateCheck, AsksTheServerFreshEveryTime)
{
    Controller c;
    c.server.route({}, "/release/latest.json", json(R"({"version":"1.5.0","minimumVersion":"1.0"})"));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // Minimum 1.0 is met by 1.4.0, so 1.5.0 is offered and the result is Update.
    EXPECT_EQ(c.check(), CheckResult::Update);
    ASSERT_EQ(c.server.requests().size(), 1);
    const auto& request = c.server.requests().front();
    // The request must carry t, the time in milliseconds between before and now, plus
    // Cache-Control: no-cache, so every check reaches the server fresh.
    const qint64 t = QUrlQuery(QUrl(request.target)).queryItemValue("t").toLongLong();
    EXPECT_GE(t, before);
    EXPECT_LE(t, QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
    EXPECT_EQ(c.store.state().available, "1.5.0");
    EXPECT_EQ(c.store.state().current, "1.4.0");

    c.server.route({}, "/release/latest.json", json(R"({"version":"1.4.0-hotfix"})"));
    // 1.4.0-hotfix compares equal to 1.4.0, so this check yields Current and clears the earlier
    // offer.
    EXPECT_EQ(c.check(), CheckResult::Current);
    EXPECT_FALSE(c.store.state().available);
    EXPECT_EQ(c.server.requests().size(), 2);
    // An existing t is replaced rather than repeated, other parameters are kept, and t goes last:
    // "?t=1&a=b" with 42 becomes "?a=b&t=42".
    EXPECT_EQ(manifestRequestUrl("https://x.test/m.json?t=1&a=b", 42), "https://x.test/m.json?a=b&t=42");
}

TEST(UpdateCheck, AnUnreadableManifestIsOfflineAndKeepsTheLastOffer)
{
    // Opens a notes string it never closes, then drips 64 KiB of filler with dripMs 1, so the body
    // never forms valid JSON.
    test::Answer endless = json(R"({"version":"9.9.9","notes":")");
    endless.drip = QByteArray(64 * 1024, 'a');
    endless.dripMs = 1;
    struct Case {
        const char* name;
        test::Answer answer;
        // logged says whether the failure must write "could not read the release manifest". Per
        // the rows, a server error and a manifest without version fail without that line.
        bool logged;
    } cases[] = {
        {"server error", test::Answer::withStatus(500, "Internal Server Error", "{}"), false},
        {"not JSON", json("<html>maintenance</html>"), true},
        {"no version", json(R"({"message":"hi"})"), false},
        {"without end", endless, true},
    };
    for (auto& c : cases) {
        Controller ctl;
        ctl.server.route({}, "/release/latest.json", json(R"({"version":"1.5.0","message":"m"})"));
        ASSERT_EQ(ctl.check(), CheckResult::Update);
        // The state after a good check. Every failing check below must leave it exactly equal.
        const UpdateState offered = ctl.store.state();
        ctl.server.route({}, "/release/latest.json", c.answer);
        test::LogCapture log;
        EXPECT_EQ(ctl.check(), CheckResult::Offline) << c.name;
        EXPECT_EQ(ctl.store.state(), offered) << c.name;
        EXPECT_EQ(log.contains("could not read the release manifest"), c.logged) << c.name;
    }

    // Listen on a free local port and close it again, so the URL points at a port where nothing
    // listens.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/m.json").arg(closed.serverPort());
    closed.close();
    Controller offline(nowhere);
    test::LogCapture log;
    EXPECT_EQ(offline.check(), CheckResult::Offline);
    // Even with no answer, current is expected to hold the running version, while nothing is
    // prompted.
    EXPECT_EQ(offline.store.state().current, "1.4.0");
    EXPECT_FALSE(offline.store.state().showsPrompt());
    EXPECT_TRUE(log.contains("could not read the release manifest"));
}

TEST(UpdateCheck, OutsideTheHostEveryCheckIsCurrent)
{
    UpdateStore store;
    // With an empty UpdateHost, check must answer Current before returning, since result is read
    // without waiting, and must leave the store at its default.
    UpdateController controller(store, {});
    std::optional<CheckResult> result;
    controller.check([&](CheckResult r) { result = r; });
    EXPECT_EQ(result, CheckResult::Current);
    EXPECT_EQ(store.state(), UpdateState{});
}

TEST(UpdateCheck, TheScheduleChecksSoonAfterStartThenRepeats)
{
    Controller c;
    c.server.route({}, "/release/latest.json", json(R"({"version":"1.5.0"})"));
    // With arguments 50 and 300, at least three manifest requests must arrive within 5 s.
    c.controller.startSchedule(50, 300);
    ASSERT_TRUE(test::waitUntil([&] { return c.server.requests().size() >= 3; }, 5000));
    c.controller.stopSchedule();
    // The 100 ms spin lets a request already in flight land before counting. Then 500 ms without a
    // new request shows that stopSchedule ended the repeats.
    test::spin(100);
    const auto seen = c.server.requests().size();
    test::spin(500);
    EXPECT_EQ(c.server.requests().size(), seen);
    EXPECT_EQ(c.store.state().available, "1.5.0");
}

TEST(UpdateCheck, InstallingFollowsTheDownloadThenFlushesAndRestarts)
{
    Controller c;
    // install is expected to ask the updater's own check first and to start the download only
    // after that answer.
    c.updater.checkAnswer = std::optional(release("1.5.0"));
    c.controller.install();
    // Downloading is set at once, with progress unknown until a total is known.
    EXPECT_EQ(c.store.state().install, InstallState::Downloading);
    EXPECT_FALSE(c.store.state().progress);
    // The repeated click must not start a second updater check, so checks stays 1.
    c.controller.install(); // a second click while downloading
    ASSERT_TRUE(test::waitUntil([&] { return bool(c.updater.done); }));
    EXPECT_EQ(c.updater.checks, 1);

    using K = UpdateDownloadEvent::Kind;
    // Started gives the total of 1000. 250 bytes make 0.25, while 2000 would make 2.0 and is
    // capped at 1.0.
    c.updater.progress({K::Started, 1000});
    EXPECT_FALSE(c.store.state().progress);
    c.updater.progress({K::Progress, 250});
    EXPECT_DOUBLE_EQ(c.store.state().progress.value_or(-1), 0.25);
    c.updater.progress({K::Progress, 2000});
    EXPECT_DOUBLE_EQ(c.store.state().progress.value_or(-1), 1.0) << "capped at 1";
    // Finished moves the state to Restarting, and install in that state must not check again.
    c.updater.progress({K::Finished, 0});
    EXPECT_EQ(c.store.state().install, InstallState::Restarting);
    c.controller.install();
    EXPECT_EQ(c.updater.checks, 1);

    // Only when done reports success does the controller flush, close the updater and restart,
    // each exactly once.
    c.updater.done({});
    ASSERT_TRUE(test::waitUntil([&] { return c.restarts == 1; }));
    EXPECT_EQ(c.flushes, 1);
    EXPECT_EQ(c.updater.closes, 1);
}

TEST(UpdateCheck, AFailedInstallLeavesTryAgain)
{
    // found is the updater's check answer. installed, when set, is the result sent to done once
    // the download begins, and only the bad-signature row gets that far. logged is a fragment the
    // log must contain.
    struct Case {
        const char* name;
        HostResult<std::optional<AvailableUpdate>> found;
        std::optional<HostResult<void>> installed;
        const char* logged;
    } cases[] = {
        {"nothing newer", std::optional<AvailableUpdate>(), {}, "the updater found nothing newer"},
        {"check failed",
         std::unexpected(QStringLiteral("could not reach the server")),
         {},
         "could not reach"},
        {"bad signature", std::optional(release("1.5.0")),
         HostResult<void>(std::unexpected(QStringLiteral("the signature does not match"))), "does not match"},
    };
    for (auto& k : cases) {
        Controller c;
        c.updater.checkAnswer = k.found;
        test::LogCapture log;
        c.controller.install();
        if (k.installed) {
            ASSERT_TRUE(test::waitUntil([&] { return bool(c.updater.done); })) << k.name;
            c.updater.done(*k.installed);
        }
        ASSERT_TRUE(test::waitUntil([&] { return c.store.state().install == InstallState::Failed; }))
            << k.name;
        EXPECT_FALSE(c.store.state().progress) << k.name;
        EXPECT_TRUE(log.contains("could not install the update")) << k.name;
        EXPECT_TRUE(log.contains(k.logged)) << k.name;
        EXPECT_EQ(c.restarts, 0) << k.name;
        // From Failed, install must be allowed again and return straight to Downloading. The
        // updater is rescripted so the retry finds a release.
        c.updater.checkAnswer = std::optional(release("1.5.0"));
        c.updater.done = nullptr;
        c.controller.install(); // Try again
        EXPECT_EQ(c.store.state().install, InstallState::Downloading) << k.name;
    }
}
