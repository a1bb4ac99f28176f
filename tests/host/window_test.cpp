#include "common/test_util.h"
#include "host/app_identity.h"
#include "host/instance_lock.h"
#include "host/main_window.h"
#include "host/window_state.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

TEST(WindowState, MissingOrDamagedFileGivesDefaults)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(".window-state.json");
    const char* damaged[] = {"",
                             "{not json",
                             "[]",
                             R"({"main":5})",
                             R"({"main":{"width":"wide"}})",
                             R"({"main":{"width":-5,"height":10,"x":0,"y":0}})",
                             R"({"other":{}})"};
    EXPECT_FALSE(loadWindowState(file, "main"));
    for (const char* text : damaged) {
        test::writeFile(file, text);
        EXPECT_FALSE(loadWindowState(file, "main")) << text;
    }

    MainWindow window(file);
    window.restoreAndShow();
    EXPECT_EQ(window.windowTitle(), "Pinora");
    EXPECT_EQ(window.size(), QSize(1280, 820));
    window.resize(300, 200);
    EXPECT_EQ(window.size(), QSize(720, 480));
}

TEST(WindowState, SavedOnCloseAndRestoredOnNextStart)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("config/.window-state.json");
    // Another window's entry survives our save.
    test::writeFile(file, R"({"other":{"width":10,"height":10,"x":1,"y":1}})");
    {
        MainWindow window(file);
        window.restoreAndShow();
        window.resize(1000, 700);
        window.move(40, 30);
        window.close();
    }
    auto saved = loadWindowState(file, "main");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->normalGeometry.size(), QSize(1000, 700));
    EXPECT_TRUE(loadWindowState(file, "other"));

    MainWindow next(file);
    next.restoreAndShow();
    EXPECT_EQ(next.size(), QSize(1000, 700));
}

TEST(WindowState, MaximisedAtQuitIsMaximisedAtStart)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(".window-state.json");
    WindowState state;
    state.normalGeometry = QRect(10, 10, 900, 600);
    state.maximized = true;
    ASSERT_TRUE(saveWindowState(file, "main", state));

    MainWindow window(file);
    window.restoreAndShow();
    EXPECT_TRUE(window.isMaximized());
    window.close();
    auto saved = loadWindowState(file, "main");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->maximized);
    EXPECT_EQ(saved->normalGeometry.size(), QSize(900, 600)); // what un-maximising returns to
}

TEST(MainWindow, CloseWaitsForTheHandlerBeforeClosing)
{
    QTemporaryDir tmp;
    MainWindow window(tmp.filePath(".window-state.json"));
    std::function<void()> destroy;
    int requests = 0;
    window.setCloseRequestHandler([&](std::function<void()> d) {
        ++requests;
        destroy = std::move(d);
    });
    window.restoreAndShow();
    window.close();
    window.close(); // a second click while waiting starts nothing new
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(requests, 1);
    ASSERT_TRUE(destroy);
    destroy();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(loadWindowState(tmp.filePath(".window-state.json"), "main"));
}

TEST(InstanceLock, OnePinoraPerDataFolder)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("data/com.pinora.app");
    {
        auto first = InstanceLock::acquire(folder);
        ASSERT_TRUE(first);
        auto second = InstanceLock::acquire(folder);
        ASSERT_FALSE(second);
        EXPECT_TRUE(second.error().startsWith("Pinora is already running."));
        // A different data folder is another Pinora's business.
        EXPECT_TRUE(InstanceLock::acquire(tmp.filePath("other")));
    }
    EXPECT_TRUE(InstanceLock::acquire(folder)); // released with the first
}
