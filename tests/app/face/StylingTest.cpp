#include "app/style/Fonts.h"
#include "app/style/Styling.h"
#include "app/widgets/StudioButtonStyle.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kx57;

namespace {

// A line edit whose caret box, and so its scrolled position, can be read.
struct ProbeField : QLineEdit {
    using QLineEdit::cursorRect;
};

} // namespace

TEST(Styling, TitlesShowTheirAmpersandAndCarryNoMnemonic)
{
    for (const QString& title : {QStringLiteral("Stop & reset"), QStringLiteral("A&B && C"), QStringLiteral("Run")}) {
        const QString literal = Styling::literalTitle(title);
        EXPECT_TRUE(QKeySequence::mnemonic(literal).isEmpty()) << literal.toStdString();
        QPushButton* button = StudioButtonStyle::button(title, true);
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());
        // What the button draws: doubled ampersands drawn once.
        EXPECT_EQ(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")), title);
        delete button;
    }
}

TEST(Styling, ButtonsTakeNoFocusFromAClick)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    QPushButton* studio = StudioButtonStyle::button(QStringLiteral("Value table"), false);
    layout->addWidget(studio);
    auto* plain = new QToolButton;
    Styling::takeNoFocusFromClicks(plain);
    layout->addWidget(plain);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    int presses = 0;
    QObject::connect(studio, &QPushButton::clicked, [&] { ++presses; });
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(studio), static_cast<QAbstractButton*>(plain)}) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(button->hasFocus());
        EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
    }
    EXPECT_EQ(presses, 1);
    // A later Space goes to the field that kept the focus, not to the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(field->text(), QStringLiteral(" "));
}

TEST(Styling, IdleFieldsShowTheStartOfALongValue)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new ProbeField;
    auto* other = new QLineEdit;
    field->setFont(Fonts::mono(12));
    field->setFixedWidth(80);
    Styling::showStartWhenIdle(field);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    other->setFocus();
    const QString value = QStringLiteral("-6.283185307179586");
    ASSERT_GT(field->fontMetrics().horizontalAdvance(value), field->width());
    field->setText(value);
    // The caret, and with it the view, at the start: the sign shows.
    EXPECT_EQ(field->cursorPosition(), 0);
    field->grab();
    EXPECT_LT(field->cursorRect().left(), 8);

    // Typed at the end, the end shows while editing; after it the start again.
    field->setFocus();
    field->end(false);
    QTest::keyClicks(field, "1");
    EXPECT_EQ(field->cursorPosition(), value.size() + 1);
    other->setFocus();
    EXPECT_EQ(field->cursorPosition(), 0);
    field->grab();
    EXPECT_LT(field->cursorRect().left(), 8);
}

TEST(Styling, MenuArrowFollowsTheLabelCentredOnIt)
{
    QToolButton button;
    button.setText(QStringLiteral("Examples"));
    button.setFont(Fonts::system(11));
    button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button.setPopupMode(QToolButton::InstantPopup);
    button.setMenu(new QMenu(&button));
    Styling::setInlineMenuArrow(&button, Qt::black);
    button.resize(button.sizeHint());
    button.show();
    QApplication::processEvents();
    auto* arrow = button.findChild<QLabel*>();
    ASSERT_NE(arrow, nullptr);
    const QRect box = arrow->geometry();
    EXPECT_TRUE(button.rect().contains(box));
    // Beside the text, its middle on the button's middle, not below the baseline.
    EXPECT_GE(box.left(), button.fontMetrics().horizontalAdvance(button.text()));
    EXPECT_LE(std::abs(box.center().y() - button.rect().center().y()), 1);
}
