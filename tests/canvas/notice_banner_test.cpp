#include "common/test_util.h"

#include "canvas/notice_banner.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

TEST(NoticeBanner, ShowsReplacesDismissesAndTimesOut)
{
    QWidget window;
    window.resize(1000, 700);
    NoticeStore store;
    NoticeBanner banner(store, &window);
    window.show();
    EXPECT_FALSE(banner.isVisible());

    store.show(QStringLiteral("Could not import file"));
    ASSERT_TRUE(banner.isVisible());
    EXPECT_EQ(store.notice()->id, 1u);
    EXPECT_EQ(banner.message(), QStringLiteral("Could not import file"));
    store.show(QStringLiteral("Second"));
    EXPECT_EQ(store.notice()->id, 2u);
    EXPECT_EQ(banner.message(), QStringLiteral("Second"));

    // Box: at most 480 px wide, centred, 64 px below the top (after the entrance slide).
    ASSERT_TRUE(waitUntil([&] { return banner.geometry().top() + 32 == NoticeBanner::kTopOffset; }, 1000));
    EXPECT_EQ(banner.width() - 64, 480);
    EXPECT_EQ(banner.geometry().center().x(), 500 - 1);
    banner.setAtBottom(true);
    EXPECT_EQ(banner.geometry().bottom() + 1 - 32, 700 - NoticeBanner::kBottomOffset);

    QTest::mouseClick(banner.dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(store.notice().has_value());
    EXPECT_FALSE(banner.isVisible());

    store.show(QStringLiteral("Gone soon"));
    EXPECT_TRUE(banner.isVisible());
    spin(4000);
    EXPECT_TRUE(banner.isVisible());
    EXPECT_TRUE(waitUntil([&] { return !banner.isVisible(); }, 1500));
    EXPECT_FALSE(store.notice().has_value());
}

TEST(NoticeBanner, ALongMessageIsOneLineWithAnEllipsisAndAStatusForScreenReaders)
{
    QWidget window;
    window.resize(1000, 700);
    NoticeStore store;
    NoticeBanner banner(store, &window);
    window.show();
    const QString message =
        QStringLiteral("Could not store the file ") + QString(300, QLatin1Char('x')) + QStringLiteral(".pdf");
    store.show(message);
    auto* text = banner.findChild<QLabel*>();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().endsWith(QChar(0x2026))) << "cut with an ellipsis";
    EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), text->width());
    EXPECT_EQ(banner.message(), message) << "the whole message is kept";
    EXPECT_EQ(text->toolTip(), message);
    EXPECT_EQ(text->accessibleName(), message);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&banner);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::StatusBar) << "a polite status, not an alert";

    store.show(QStringLiteral("Short"));
    EXPECT_EQ(text->text(), QStringLiteral("Short"));
}
