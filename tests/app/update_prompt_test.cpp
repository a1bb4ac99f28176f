/*
 * Tests that UpdatePrompt and ReleaseGate show what the UpdateStore state holds, and that install
 * controls follow the install state. Window builds a shown 1000×700 root holding both widgets,
 * backed by an UpdateController whose host records each URL passed to openUrl instead of opening
 * it. States are fed to the store through applyCheck or set directly, rather than through a
 * controller check.
 */
#include "app/install_controls.h"
#include "app/release_gate.h"
#include "app/update_controller.h"
#include "app/update_prompt.h"
#include "canvas/theme.h"
#include "common/test_util.h"
#include "host/http_service.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// http and store are declared before updates, and updates before the widgets that take it. prompt
// and gate have root as parent, so root deletes them.
struct Window {
    NetworkHttpService http;
    UpdateStore store;
    std::vector<QString> opened;
    UpdateController updates{store, [this] {
                                 UpdateHost h;
                                 h.http = &http;
                                 h.manifestUrl = "https://releases.pinora.test/latest.json";
                                 h.downloadPage = "https://pinora.test/download";
                                 h.openUrl = [this](const QString& url) -> HostResult<void> {
                                     opened.push_back(url);
                                     return {};
                                 };
                                 return h;
                             }()};
    theme::CanvasTheme theme;
    QWidget root;
    UpdatePrompt* prompt = new UpdatePrompt(updates, &root);
    ReleaseGate* gate = new ReleaseGate(updates, theme, &root);

    // root must be shown, or no child widget could report itself visible.
    Window()
    {
        root.resize(1000, 700);
        root.show();
    }
    // Applies one check against the store's current state, so a dismissal carries over between
    // offers.
    void offer(const char* running, const char* manifest)
    {
        store.set(applyCheck(store.state(), running, parseReleaseManifest(manifest)));
    }
};

} // namespace

TEST(UpdatePrompt, ThePromptAndTheGateShowWhatTheCheckFound)
{
    struct Case {
        const char* name;
        const char* running;
        const char* manifest;
        const char* title;   // nullptr: no prompt
        const char* heading; // nullptr: no gate
        bool install;        // install controls in whichever shows
    } cases[] = {
        {"nothing newer", "1.4.0", R"({"version":"1.4.0-hotfix"})", nullptr, nullptr, false},
        {"newer", "1.4.0", R"({"version":"1.5.0","minimumVersion":"1.4.0"})", "Pinora 1.5.0 is available",
         nullptr, true},
        {"message alone", "1.5.0", R"({"version":"1.5.0","message":"Servers move on Sunday"})", "", nullptr,
         false},
        {"required", "1.3.9", R"({"version":"1.5.0","minimumVersion":"1.4.0"})", nullptr,
         "Pinora 1.5.0 is required", true},
        {"expired", "1.5.0", R"({"version":"1.5.0","minimumVersion":"1.6.0"})", nullptr,
         "This version of Pinora has expired", false},
        {"version unknown", "", R"({"version":"9.0.0","minimumVersion":"8.0.0"})", nullptr, nullptr, false},
    };
    // A title of "" means the prompt shows with its title label hidden, as in the message-only
    // row.
    for (const auto& c : cases) {
        Window w;
        w.offer(c.running, c.manifest);
        EXPECT_EQ(w.prompt->isVisible(), c.title != nullptr) << c.name;
        EXPECT_EQ(w.gate->isVisible(), c.heading != nullptr) << c.name;
        if (c.title) {
            EXPECT_EQ(w.prompt->titleLabel()->isVisible(), *c.title != 0) << c.name;
            if (*c.title) {
                EXPECT_EQ(w.prompt->titleLabel()->text(), c.title) << c.name;
            }
            EXPECT_EQ(w.prompt->installControls()->isVisible(), c.install) << c.name;
            // The prompt card is expected near the window's bottom-right corner: its right edge is
            // past 900 and its bottom is past 600.
            const QRect card = w.prompt->geometry();
            EXPECT_GT(card.right(), 900) << c.name;
            EXPECT_GT(card.bottom(), 600) << c.name;
        }
        if (c.heading) {
            EXPECT_EQ(w.gate->heading()->text(), c.heading) << c.name;
            EXPECT_EQ(w.gate->text()->text(), ReleaseGate::defaultText) << c.name;
            EXPECT_EQ(w.gate->installControls()->isVisible(), c.install) << c.name;
            // The gate shows either install controls or a download button, never both. When it
            // cannot install, as when expired, the button opens downloadPage through openUrl.
            EXPECT_EQ(w.gate->downloadButton()->isVisible(), !c.install) << c.name;
            EXPECT_EQ(w.gate->geometry(), w.root.rect()) << c.name;
            if (!c.install) {
                QTest::mouseClick(w.gate->downloadButton(), Qt::LeftButton);
                EXPECT_EQ(w.opened, std::vector<QString>{"https://pinora.test/download"}) << c.name;
            }
        }
    }
}

TEST(UpdatePrompt, DismissingHidesTheMessageUntilItChanges)
{
    Window w;
    w.offer("1.5.0", R"({"version":"1.5.0","message":"Servers move on Sunday"})");
    ASSERT_TRUE(w.prompt->isVisible());
    EXPECT_EQ(w.prompt->messageLabel()->text(), "Servers move on Sunday");
    // The accessible name and the tooltip are expected to differ: "Dismiss" and "Later".
    EXPECT_EQ(w.prompt->dismissButton()->accessibleName(), "Dismiss");
    EXPECT_EQ(w.prompt->dismissButton()->toolTip(), "Later");
    QTest::mouseClick(w.prompt->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(w.prompt->isVisible());
    // The same message again keeps the prompt hidden, and only a changed message shows it.
    w.offer("1.5.0", R"({"version":"1.5.0","message":"Servers move on Sunday"})");
    EXPECT_FALSE(w.prompt->isVisible());
    w.offer("1.5.0", R"({"version":"1.5.0","message":"Servers moved"})");
    EXPECT_TRUE(w.prompt->isVisible());
}

TEST(UpdatePrompt, TheInstallControlsFollowTheInstallation)
{
    Window w;
    w.offer("1.4.0", R"({"version":"1.5.0","message":"m"})");
    InstallControls* controls = w.prompt->installControls();
    EXPECT_EQ(controls->installButton()->text(), "Install and relaunch");
    // isVisibleTo(controls) judges visibility relative to the controls widget itself, not the
    // whole window.
    EXPECT_FALSE(controls->downloadButton()->isVisibleTo(controls));

    // Each step writes install state and progress straight into the store. With no progress the
    // bar reads 0, and 0.375 shows as a rounded "38%".
    struct Step {
        InstallState install;
        std::optional<double> progress;
        const char* status;
        double bar;
    } steps[] = {
        {InstallState::Downloading, std::nullopt, "Downloading", 0},
        {InstallState::Downloading, 0.375, "Downloading 38%", 0.375},
        {InstallState::Restarting, 1.0, "Restarting", 1.0},
    };
    for (const auto& s : steps) {
        UpdateState next = w.store.state();
        next.install = s.install;
        next.progress = s.progress;
        w.store.set(next);
        EXPECT_TRUE(controls->statusLabel()->isVisibleTo(controls));
        EXPECT_FALSE(controls->installButton()->isVisibleTo(controls));
        EXPECT_EQ(controls->statusLabel()->text(), s.status);
        EXPECT_DOUBLE_EQ(controls->progressBar()->progress(), s.bar);
    }
    UpdateState failed = w.store.state();
    failed.install = InstallState::Failed;
    failed.progress.reset();
    // On Failed the install button becomes "Try again", and a download button appears that opens
    // the download page.
    w.store.set(failed);
    EXPECT_EQ(controls->installButton()->text(), "Try again");
    EXPECT_TRUE(controls->downloadButton()->isVisibleTo(controls));
    QTest::mouseClick(controls->downloadButton(), Qt::LeftButton);
    EXPECT_EQ(w.opened, std::vector<QString>{"https://pinora.test/download"});
}
