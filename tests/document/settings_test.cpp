#include "document/settings.h"

#include "support/json.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

Settings fromJson(const char* text)
{
    auto doc = json::parse(QByteArray(text));
    EXPECT_TRUE(doc) << text;
    return normalizeSettings(*doc);
}

const QStringList kDefaultOrder{"text",  "todo",   "title", "image", "url",    "file",
                                "board", "column", "frame", "shape", "drawing"};

} // namespace

TEST(Settings, NormaliserTakesValidFieldsAndDefaultsTheRest)
{
    struct Case {
        const char* stored;
        QString background, pattern, position;
        bool iconsOnly;
    } cases[] = {
        {"null", "#ececec", "dots", "left", false},
        {"[1,2]", "#ececec", "dots", "left", false},
        {R"({"canvasBackground":"#A97CF6","canvasPattern":"none","toolbarPosition":"bottom","toolbarIconsOnly":true})",
         "#a97cf6", "none", "bottom", true},
        {R"({"canvasBackground":"red","canvasPattern":"Dots","toolbarPosition":"middle","toolbarIconsOnly":"true"})",
         "#ececec", "dots", "left", false},
        {R"({"canvasBackground":"#abc","toolbarPosition":"top"})", "#ececec", "dots", "top", false},
        {R"({"canvasBackground":123456,"canvasPattern":null})", "#ececec", "dots", "left", false},
        {R"({"canvasBackground":"#1234567"})", "#ececec", "dots", "left", false},
        {R"({"canvasBackground":" #123456"})", "#ececec", "dots", "left", false},
    };
    for (const Case& c : cases) {
        const Settings s = fromJson(c.stored);
        EXPECT_EQ(s.canvasBackground, c.background) << c.stored;
        EXPECT_EQ(s.canvasPattern, c.pattern) << c.stored;
        EXPECT_EQ(s.toolbarPosition, c.position) << c.stored;
        EXPECT_EQ(s.toolbarIconsOnly, c.iconsOnly) << c.stored;
        EXPECT_EQ(s.toolbarOrder, kDefaultOrder) << c.stored;
    }
}

TEST(Settings, OrderNormaliserKeepsKnownToolsOnceAndAppendsTheMissing)
{
    struct Case {
        const char* stored;
        QStringList order;
    } cases[] = {
        {R"(["shape","text","shape","sticker"])",
         {"shape", "text", "todo", "title", "image", "url", "file", "board", "column", "frame", "drawing"}},
        {R"(["text","todo","title","image","url","file","board","column","frame","shape"])", kDefaultOrder},
        {R"(["drawing","line",7,null,"TEXT"])",
         {"drawing", "text", "todo", "title", "image", "url", "file", "board", "column", "frame", "shape"}},
        {R"("text")", kDefaultOrder},
    };
    for (const Case& c : cases) {
        auto doc = json::parse(QByteArray(c.stored));
        EXPECT_EQ(normalizeToolOrder(*doc), c.order) << c.stored;
    }
}

TEST(Settings, MovingATool)
{
    const QStringList order{"text", "todo", "title"};
    EXPECT_EQ(moveTool(order, "title", QString("text")), (QStringList{"title", "text", "todo"}));
    EXPECT_EQ(moveTool(order, "text", QString("title")), (QStringList{"todo", "text", "title"}));
    EXPECT_EQ(moveTool(order, "text", std::nullopt), (QStringList{"todo", "title", "text"}));
    EXPECT_EQ(moveTool(order, "text", QString("shape")), order);
    EXPECT_EQ(moveTool(order, "text", QString("text")), order);
}

TEST(Settings, LoadRefusesOtherVersionsAndKeepsUnknownMembers)
{
    EXPECT_EQ(loadSettings(std::nullopt).settings, Settings());
    EXPECT_EQ(loadSettings(QByteArray("not json")).settings, Settings());
    const SettingsLoad other = loadSettings(QByteArray(R"({"state":{"canvasPattern":"none"},"version":2})"));
    EXPECT_EQ(other.settings, Settings());
    EXPECT_FALSE(other.error.isEmpty());

    const QByteArray stored =
        R"({"state":{"canvasBackground":"#FFFFFF","canvasPattern":"none","toolbarPosition":"right",)"
        R"("toolbarIconsOnly":true,"toolbarOrder":["shape"],"snapToGrid":true},"version":1})";
    const SettingsLoad load = loadSettings(stored);
    EXPECT_TRUE(load.error.isEmpty());
    EXPECT_EQ(load.settings.canvasBackground, "#ffffff");
    EXPECT_EQ(load.settings.toolbarOrder.first(), "shape");
    EXPECT_EQ(
        settingsJson(load.settings),
        R"({"state":{"canvasBackground":"#ffffff","canvasPattern":"none","toolbarPosition":"right",)"
        R"("toolbarIconsOnly":true,"toolbarOrder":["shape","text","todo","title","image","url","file","board",)"
        R"("column","frame","drawing"],"snapToGrid":true},"version":1})");
}

TEST(Settings, StoreUpdatesAndReplaces)
{
    SettingsStore store;
    QSignalSpy changed(&store, &SettingsStore::settingsChanged);
    store.update({.toolbarPosition = QString("top")});
    EXPECT_EQ(store.settings().toolbarPosition, "top");
    EXPECT_EQ(store.settings().canvasPattern, "dots");
    store.update({.toolbarPosition = QString("top")});
    EXPECT_EQ(changed.size(), 1) << "an update that changes nothing is not a change";

    Settings restored;
    restored.canvasBackground = "#fcf0bf";
    restored.toolbarOrder = moveTool(restored.toolbarOrder, "drawing", QString("text"));
    store.replace(restored);
    EXPECT_EQ(store.settings(), restored);
    EXPECT_EQ(changed.size(), 2);
}
