#include "common/test_util.h"

#include "cards/shell/toolbar_kit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;

TEST(FontSizeStepper, StepsAlongTheListAndDisablesAtTheEnds)
{
    const auto steps = noteFontSteps();
    FontSizeStepper stepper(steps);
    std::vector<double> seen;
    QObject::connect(&stepper, &FontSizeStepper::stepped, [&](double v) { seen.push_back(v); });
    stepper.show();

    stepper.setValue(steps.front());
    EXPECT_FALSE(stepper.smallerButton()->isEnabled());
    EXPECT_TRUE(stepper.largerButton()->isEnabled());
    QTest::mouseClick(stepper.largerButton(), Qt::LeftButton);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], steps[1]);
    EXPECT_EQ(stepper.readout()->text(), QString::number(steps[1]));
    EXPECT_TRUE(stepper.smallerButton()->isEnabled());

    stepper.setValue(steps.back());
    EXPECT_FALSE(stepper.largerButton()->isEnabled());
    // A value between steps moves to the neighbouring step.
    stepper.setValue((steps[1] + steps[2]) / 2);
    QTest::mouseClick(stepper.smallerButton(), Qt::LeftButton);
    EXPECT_EQ(stepper.value(), steps[1]);
}

TEST(ToolbarKit, ButtonsLeaveTheFocusInTheEditorAndPopoversCloseOnEscapeOnly)
{
    QWidget window;
    auto* editor = new QLineEdit(&window);
    auto* bar = new CardToolbar(QStringLiteral("Card style"), &window);
    auto* button = new ToolbarButton(QStringLiteral("Bold"), Icon::Plus, bar);
    bar->add(button);
    auto* popover = new ToolbarPopover(QStringLiteral("Background"), bar);
    auto* chooser = new ColorChooser(pastelCardColors(), QStringLiteral("background"));
    popover->setContent(chooser);
    bar->add(popover);
    bar->move(0, 40);
    window.resize(600, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    editor->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); }, 1000));

    int clicks = 0;
    QObject::connect(button, &QToolButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(button->size(), QSize(28, 28));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Bold"));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Card style"));

    QTest::mouseClick(popover, Qt::LeftButton);
    ASSERT_TRUE(popover->isOpen());
    std::optional<std::optional<QString>> picked;
    QObject::connect(chooser, &ColorChooser::picked, [&](const std::optional<QString>& v) { picked = v; });
    ASSERT_EQ(chooser->swatches().size(), qsizetype(pastelCardColors().size()));
    EXPECT_EQ(chooser->swatches()[0]->accessibleName(), QStringLiteral("Lavender background"));
    EXPECT_EQ(chooser->noneButton()->accessibleName(), QStringLiteral("No background"));
    QTest::mouseClick(chooser->swatches()[0], Qt::LeftButton);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(**picked, QString::fromLatin1(pastelCardColors()[0].value));

    chooser->setValue(QString::fromLatin1(pastelCardColors()[1].value).toUpper());
    EXPECT_TRUE(chooser->swatches()[1]->isChecked());
    EXPECT_FALSE(chooser->noneButton()->isActive());
    chooser->setValue(std::nullopt);
    EXPECT_TRUE(chooser->noneButton()->isActive());

    // Escape closes the menu and goes no further.
    bool escapeReachedWindow = false;
    struct Spy : QObject {
        bool* flag;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                *flag = true;
            return false;
        }
    } spy;
    spy.flag = &escapeReachedWindow;
    window.installEventFilter(&spy);
    QTest::keyClick(popover->menu(), Qt::Key_Escape);
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(escapeReachedWindow);
}
