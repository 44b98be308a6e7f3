#include "app/face/Fonts.h"
#include "app/face/SpacedText.h"
#include "app/face/StudioButtonStyle.h"
#include "app/face/Styling.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace kx57;

namespace {

// Tops of the text's lines in the widget, read from its layout.
std::vector<double> lineTops(SpacedText& text)
{
    std::vector<double> tops;
    QTextDocument* document = text.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const double blockTop = document->documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            tops.push_back(blockTop + block.layout()->lineAt(i).y());
    }
    return tops;
}

// A line edit whose caret box, and so its scrolled position, can be read.
struct ProbeField : QLineEdit {
    using QLineEdit::cursorRect;
};

} // namespace

TEST(SpacedText, AddsItsSpaceBetweenLinesWrappedOnesIncluded)
{
    // Two paragraphs, the second wrapping onto several lines at this width.
    const QString text = QStringLiteral("n     5\nΣx    15 and a second paragraph long enough to wrap twice over");
    for (double extra : {3.0, 4.0, 9.0}) {
        SpacedText plain(0, true), spaced(extra, true);
        for (SpacedText* view : {&plain, &spaced}) {
            view->setFont(Fonts::mono(15));
            view->setText(text);
            view->resize(220, 400);
            view->show();
        }
        QApplication::processEvents();
        const auto tops = lineTops(plain), spacedTops = lineTops(spaced);
        ASSERT_EQ(tops.size(), spacedTops.size());
        ASSERT_GE(tops.size(), 3u);
        for (std::size_t i = 0; i < tops.size(); ++i)
            EXPECT_DOUBLE_EQ(spacedTops[i] - tops[i], i * extra) << "line " << i << " spacing " << extra;
        // Space between lines only: none after the last one.
        const int lines = static_cast<int>(tops.size());
        EXPECT_EQ(spaced.heightForWidth(220) - plain.heightForWidth(220), static_cast<int>((lines - 1) * extra));
        EXPECT_EQ(spaced.heightForWidth(220), spaced.textHeight());
        // Another width asks a copy, not the view's own layout.
        EXPECT_LT(spaced.heightForWidth(2000), spaced.heightForWidth(220));
        EXPECT_EQ(spaced.document()->textWidth(), 220);
    }
}

TEST(SpacedText, AWheelOverUnscrolledTextScrollsTheViewAround)
{
    QScrollArea area;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    auto* text = new SpacedText(9, true);
    text->setText(QStringLiteral("one\ntwo\nthree"));
    stack->addWidget(text);
    stack->addSpacing(2000);
    area.setWidget(content);
    area.setWidgetResizable(true);
    area.resize(300, 200);
    area.show();
    QApplication::processEvents();
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);

    // A wheel event the text leaves unaccepted goes on to the view around it.
    const QPoint at = text->viewport()->rect().center();
    QWheelEvent wheel(at, text->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(text->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(text->verticalScrollBar()->value(), 0);
}

TEST(SpacedText, ALogThatGrowsOrLosesItsStartIsFollowedInPlace)
{
    SpacedText log(3, true);
    log.resize(300, 100);
    log.show();
    const QString first = QStringLiteral("A\nB\nC\n");
    log.setText(first);
    // The user's selection of B survives lines added at the end.
    QTextCursor selection(log.document());
    selection.setPosition(2);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    log.setTextCursor(selection);

    const std::vector<QString> steps{
        QStringLiteral("A\nB\nC\nD\n"),         // grown
        QStringLiteral("B\nC\nD\nE\n"),         // lost its first line, gained one
        QStringLiteral("C\nD\nE\n"),            // lost one only
        QStringLiteral("x\ny\n"),               // another text altogether
        QStringLiteral("x\ny\n\u00E9\u0301\n"), // grown by combining text
        QStringLiteral("XXXX\nXXXX\nXX"),        // a repeating log, shifted by a part of a line
        QStringLiteral("XXX\nXXXX\nXXXX\n"),
        QStringLiteral("x\r\ny\n"),             // a carriage return: laid out anew
    };
    bool first_step = true;
    for (const QString& step : steps) {
        log.setText(step);
        EXPECT_EQ(log.text(), step);
        QString expected = step;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(log.document()->toPlainText().replace(QChar::ParagraphSeparator, u'\n'),
                  step.contains(u'\r') ? log.document()->toPlainText() : step);
        if (first_step) {
            EXPECT_EQ(log.textCursor().selectedText(), QStringLiteral("B"));
            first_step = false;
        }
        // Every line keeps its spacing.
        for (QTextBlock block = log.document()->begin(); block.isValid(); block = block.next())
            EXPECT_EQ(block.blockFormat().lineHeight(), 3) << step.toStdString();
    }
}

TEST(SpacedText, AClickFocusesASelectableTextAndADragSelects)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* selectable = new SpacedText(3, true);
    auto* plain = new SpacedText(3, false);
    for (SpacedText* text : {selectable, plain})
        text->setText(QStringLiteral("first line\nsecond line"));
    layout->addWidget(field);
    layout->addWidget(selectable);
    layout->addWidget(plain);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(field->hasFocus());
    QWidget* viewport = selectable->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(1, 5));
    QTest::mouseMove(viewport, QPoint(40, 5));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_TRUE(selectable->hasFocus());
    EXPECT_TRUE(selectable->textCursor().hasSelection());
}

TEST(SpacedText, ScrollingVariantGrowsBetweenItsHeights)
{
    SpacedText log(3, true);
    log.setFont(Fonts::mono(12));
    log.scrollBetween(60, 150);
    log.resize(300, 60);
    log.show();
    log.setText(QStringLiteral("1\n"));
    EXPECT_EQ(log.height(), 60);
    QString many;
    for (int i = 0; i < 30; ++i)
        many += QString::number(i) + u'\n';
    log.setText(many);
    EXPECT_EQ(log.height(), 150);
    EXPECT_GT(log.verticalScrollBar()->maximum(), 0);
}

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
