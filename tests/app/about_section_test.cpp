#include "app/about_section.h"
#include "app/update_controller.h"
#include "common/test_util.h"
#include "host/http_service.h"
#include "host/http_test_server.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;

TEST(AboutSection, ChecksOnRequestAndSaysWhatItFound)
{
    test::HttpTestServer server;
    NetworkHttpService http;
    UpdateStore store;
    UpdateHost host;
    host.http = &http;
    host.manifestUrl = server.origin() + "/latest.json";
    host.appVersion = [] { return QStringLiteral("1.4.0"); };
    UpdateController updates(store, host);
    AboutSection about(updates);
    about.show();
    EXPECT_EQ(about.versionLabel()->text(), "Pinora 1.4.0");

    struct Case {
        test::Answer manifest;
        const char* result;
    } cases[] = {
        {test::Answer::page(R"({"version":"1.4.0"})", "application/json"), "Pinora is up to date"},
        {test::Answer::withStatus(500, "Oops"), "Could not reach 127.0.0.1"},
        {test::Answer::page(R"({"version":"1.5.0"})", "application/json"), ""},
    };
    for (const auto& c : cases) {
        server.route({}, "/latest.json", c.manifest);
        QTest::mouseClick(about.checkButton(), Qt::LeftButton);
        EXPECT_EQ(about.checkButton()->text(), "Checking…");
        EXPECT_FALSE(about.checkButton()->isEnabled());
        EXPECT_FALSE(about.resultLabel()->isVisible()) << "the last result is cleared";
        ASSERT_TRUE(test::waitUntil(
            [&] { return about.checkButton()->isEnabled() || about.installButton()->isVisible(); }));
        EXPECT_EQ(about.resultLabel()->text(), c.result);
    }
    EXPECT_FALSE(about.checkButton()->isVisible());
    EXPECT_EQ(about.installButton()->text(), "Install 1.5.0 and relaunch");
    UpdateState installing = store.state();
    installing.install = InstallState::Downloading;
    store.set(installing);
    EXPECT_EQ(about.installButton()->text(), "Installing…");
    EXPECT_FALSE(about.installButton()->isEnabled());
}
