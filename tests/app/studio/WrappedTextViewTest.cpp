#include "app/style/Fonts.h"
#include "app/widgets/WrappedTextView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kx57 {
namespace {

QString lineText(const WrappedTextView& view, const WrappedTextView::Line& line)
{
    return view.text().mid(line.start, line.length);
}

std::vector<QString> lineTexts(const WrappedTextView& view, int width)
{
    std::vector<QString> texts;
    for (const WrappedTextView::Line& line : view.lines(width))
        texts.push_back(lineText(view, line));
    return texts;
}

// Every character of the text is on exactly one line, in order; lines start
// only where a character starts; and what a line draws fits the width unless
// the line is a single character wider than it.
void expectWrappedWithin(const WrappedTextView& view, int width)
{
    const QString& text = view.text();
    const std::vector<WrappedTextView::Line> lines = view.lines(width);
    ASSERT_FALSE(lines.empty());
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    const QFontMetricsF metrics(view.font());
    int expectedStart = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const WrappedTextView::Line& line = lines[i];
        ASSERT_EQ(line.start, expectedStart) << "line " << i << " at width " << width;
        clusters.setPosition(line.start);
        if (!text.isEmpty()) {
            EXPECT_TRUE(clusters.isAtBoundary()) << "line " << i << " starts inside a character";
        }
        QString drawn = lineText(view, line);
        while (drawn.endsWith(u' '))
            drawn.chop(1);
        clusters.setPosition(line.start);
        const bool single = clusters.toNextBoundary() >= line.start + drawn.size();
        if (!single && !drawn.contains(u'\t')) {
            EXPECT_LE(metrics.horizontalAdvance(drawn), width + 0.01) << "line " << i << " at width " << width;
        }
        expectedStart = line.start + line.length;
        if (expectedStart < text.size() && text[expectedStart] == u'\n')
            ++expectedStart; // the break between paragraphs belongs to no line
    }
    EXPECT_EQ(expectedStart, text.size());
}

TEST(WrappedTextView, WrapsWithinTheWidthAndHidesNothing)
{
    const std::vector<QString> texts{
        QStringLiteral("abc def ghi"),
        QString(400, u'x'),
        QStringLiteral("first line\n") + QString(300, u'7') + QStringLiteral(" tail\nlast\n"),
        QStringLiteral("a") + QString(200, u' ') + QStringLiteral("b"),
        QStringLiteral("col\tumns\tand\ttabs\t") + QString(120, u'y'),
        QString::fromUtf8("e\u0301").repeated(150),
        QString::fromUtf8("漢字かな交じり文").repeated(30),
        QString::fromUtf8("😀👍🏽").repeated(60),
        // Control characters, measured only once a text holds them.
        QStringLiteral("bell\a and escape\x1b[0m ").repeated(40),
        QString::fromUtf8("\x01\x02\x7f é ").repeated(60),
        QStringLiteral("\n\n"),
        QString(),
    };
    WrappedTextView view;
    view.setFont(Fonts::mono(12));
    for (const QString& text : texts) {
        view.setText(text);
        for (int width : {1, 40, 97, 333, 2000}) {
            SCOPED_TRACE(text.left(20).toStdString() + " at " + std::to_string(width));
            expectWrappedWithin(view, width);
        }
    }

    // Words break between them; a word longer than the line breaks inside it.
    const double advance = QFontMetricsF(view.font()).horizontalAdvance(u'x');
    const int eight = static_cast<int>(8 * advance) + 1;
    view.setText(QStringLiteral("abc def ghi"));
    EXPECT_EQ(lineTexts(view, eight), (std::vector<QString>{"abc def ", "ghi"}));
    view.setText(QStringLiteral("ab ") + QString(20, u'x'));
    EXPECT_EQ(lineTexts(view, eight), (std::vector<QString>{"ab ", QString(8, u'x'), QString(8, u'x'), "xxxx"}));
    view.setText(QStringLiteral("one\n\ntwo\n"));
    EXPECT_EQ(lineTexts(view, eight), (std::vector<QString>{"one", "", "two", ""}));
}

// The caret and the line breaks stop only where a character of the whole
// text starts, as everywhere else in the application: never between a
// letter and the spacing mark that completes it, nor inside a surrogate pair.
TEST(WrappedTextView, StopsOnlyWhereAWholeCharacterStarts)
{
    struct Case {
        QString text;
        std::vector<int> starts; // where a character starts, in UTF-16 units
    };
    const std::vector<Case> cases{
        {QString::fromUtf8("\u0E01\u0E33x"), {0, 2, 3}},                 // Thai letter with SARA AM
        {QString::fromUtf8("\u0915\u0903x"), {0, 2, 3}},                 // Devanagari letter with visarga
        {QString::fromUtf8("\U0001F468\u0903x"), {0, 3, 4}},             // an emoji takes the mark too
        {QString::fromUtf8("a\U0001F1FA#"), {0, 1, 3, 4}},                // a lone regional indicator
        {QString::fromUtf8("\U0001FAF1\u00ADb"), {0, 3, 4}},              // a newer emoji takes a soft hyphen
        {QString::fromUtf8("e\u0301\U0001F44D\U0001F3FD."), {0, 2, 6, 7}}, // a mark, a skin tone
    };
    WrappedTextView view;
    view.setFont(Fonts::mono(12));
    const int middle = QFontMetrics(view.font()).lineSpacing() / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        view.setText(c.text);
        view.resize(2000, view.heightForWidth(2000));
        std::vector<int> stops;
        for (int x = -5; x < 400; ++x) {
            const int at = view.offsetAt(QPoint(x, middle));
            if (stops.empty() || stops.back() != at)
                stops.push_back(at);
        }
        EXPECT_EQ(stops, c.starts);
        std::vector<int> lineStarts;
        for (const WrappedTextView::Line& line : view.lines(1))
            lineStarts.push_back(line.start);
        EXPECT_EQ(lineStarts, std::vector<int>(c.starts.begin(), c.starts.end() - 1));
    }
}

TEST(WrappedTextView, ExtraSpacingStandsBetweenLines)
{
    WrappedTextView view;
    view.setFont(Fonts::mono(12));
    view.setText(QStringLiteral("1\n2\n3"));
    const int lineSpacing = QFontMetrics(view.font()).lineSpacing();
    EXPECT_EQ(view.lineTop(1) - view.lineTop(0), lineSpacing);
    EXPECT_EQ(view.heightForWidth(300), 3 * lineSpacing);
    view.setLineSpacing(3);
    EXPECT_EQ(view.lineTop(1) - view.lineTop(0), lineSpacing + 3);
    EXPECT_EQ(view.lineTop(2) - view.lineTop(1), lineSpacing + 3);
    // Between lines only: none after the last.
    EXPECT_EQ(view.heightForWidth(300), 3 * lineSpacing + 2 * 3);
}

// Whatever the order of font and text, and however often the font changes
// back and forth, a view measures its text in the font it has now.
TEST(WrappedTextView, MeasuresInTheCurrentFontWhateverTheOrder)
{
    const QFont small = Fonts::mono(9);
    const QFont large = Fonts::mono(20);
    const QString text = QStringLiteral("x\n") + QString(10, u'x');
    const auto expectMeasuredIn = [&](const WrappedTextView& view, const QFont& font) {
        const int spacing = QFontMetrics(font).lineSpacing();
        EXPECT_EQ(view.lineTop(1) - view.lineTop(0), spacing);
        // Ten characters fit exactly ten advances of this font, not nine.
        const int ten = static_cast<int>(std::ceil(10 * QFontMetricsF(font).horizontalAdvance(u'x'))) + 1;
        EXPECT_EQ(view.heightForWidth(ten), 2 * spacing);
        EXPECT_EQ(view.heightForWidth(ten - 2), 3 * spacing);
    };
    const std::vector<std::vector<QFont>> orders{{large}, {small, large}, {large, small, large}, {small, large, small}};
    for (const auto& fonts : orders) {
        for (bool textFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(fonts.size()) + (textFirst ? " fonts after the text" : " fonts before the text"));
            WrappedTextView view;
            if (textFirst)
                view.setText(text);
            for (const QFont& font : fonts)
                view.setFont(font);
            if (!textFirst)
                view.setText(text);
            expectMeasuredIn(view, fonts.back());
        }
    }
}

TEST(WrappedTextView, SelectsWithMouseAndKeysAndCopies)
{
    WrappedTextView view;
    view.setFont(Fonts::mono(12));
    view.setLineSpacing(3);
    view.setText(QStringLiteral("first line\nsecond line"));
    view.resize(300, view.heightForWidth(300));
    view.show();
    QApplication::processEvents();
    QSignalSpy available(&view, &WrappedTextView::copyAvailable);
    const double advance = QFontMetricsF(view.font()).horizontalAdvance(u'x');
    const int middle = QFontMetrics(view.font()).lineSpacing() / 2;
    auto at = [&](int column, int line) {
        return QPoint(static_cast<int>((column + 0.2) * advance), view.lineTop(line) + middle);
    };
    EXPECT_EQ(view.offsetAt(at(3, 1)), 14);
    EXPECT_EQ(view.offsetAt(QPoint(250, view.lineTop(0) + middle)), 10); // past the end of the line
    EXPECT_EQ(view.offsetAt(QPoint(5, 500)), 22);                         // below the text

    // A drag from the second letter of the first line to the fourth of the second.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, at(1, 0));
    QTest::mouseMove(&view, at(3, 1));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at(3, 1));
    EXPECT_EQ(view.selectedText(), QStringLiteral("irst line\nsec"));
    ASSERT_EQ(available.size(), 1);
    EXPECT_TRUE(available[0][0].toBool());
    // The Edit menu calls the slot by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("irst line\nsec"));

    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, at(8, 1));
    EXPECT_EQ(view.selectedText(), QStringLiteral("line"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), view.text());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), view.text());

    // A new text drops the selection.
    view.setText(QStringLiteral("other"));
    EXPECT_FALSE(view.hasSelectedText());
    EXPECT_FALSE(available.back()[0].toBool());
}

TEST(WrappedTextView, AssistiveTechnologyReadsTheTextTheSelectionAndTheCaret)
{
    WrappedTextView view;
    view.setFont(Fonts::mono(12));
    view.setLineSpacing(3);
    view.resize(120, 200);
    view.show();
    const QString text = QStringLiteral("first line\nsecond and a longer line that wraps\nthird");
    view.setText(text);

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::StaticText);
    EXPECT_TRUE(face->state().readOnly);
    EXPECT_TRUE(face->state().selectableText);
    EXPECT_EQ(face->text(QAccessible::Name), text);
    EXPECT_EQ(face->text(QAccessible::Value), text);
    // A name given by the owner wins; the value stays the text.
    view.setAccessibleName(QStringLiteral("Output"));
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Output"));
    view.setAccessibleName(QString());

    QAccessibleTextInterface* reader = face->textInterface();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->characterCount(), text.size());
    EXPECT_EQ(reader->text(0, reader->characterCount()), text);
    EXPECT_EQ(reader->text(11, 17), QStringLiteral("second"));
    EXPECT_EQ(reader->text(-5, 1000), text); // out of range is clamped
    int start = -1, end = -1;
    const QString second = reader->textAtOffset(14, QAccessible::LineBoundary, &start, &end);
    EXPECT_TRUE(second.startsWith(QStringLiteral("second"))) << second.toStdString();

    // The selection and the caret, both ways.
    EXPECT_EQ(reader->selectionCount(), 0);
    view.setSelection(11, 17);
    EXPECT_EQ(reader->selectionCount(), 1);
    reader->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(11, 17));
    EXPECT_EQ(reader->cursorPosition(), 17);
    reader->setSelection(0, 0, 5);
    EXPECT_EQ(view.selectedText(), QStringLiteral("first"));
    reader->setCursorPosition(3);
    EXPECT_FALSE(view.hasSelectedText());
    EXPECT_EQ(view.caretPosition(), 3);
    EXPECT_EQ(reader->cursorPosition(), 3);
    reader->addSelection(6, 10);
    EXPECT_EQ(view.selectedText(), QStringLiteral("line"));
    reader->removeSelection(0);
    EXPECT_FALSE(view.hasSelectedText());

    // Each character's box, on the screen, leads back to that character, on
    // wrapped lines too.
    for (int offset : {0, 4, 11, 30, static_cast<int>(text.size()) - 1}) {
        const QRect box = reader->characterRect(offset);
        ASSERT_FALSE(box.isEmpty()) << offset;
        EXPECT_EQ(box.height(), QFontMetrics(view.font()).lineSpacing()) << offset;
        EXPECT_EQ(reader->offsetAtPoint(box.center() - QPoint(box.width() / 4, 0)), offset) << offset;
    }
    EXPECT_GT(reader->characterRect(30).top(), reader->characterRect(11).top());

    view.setText(QStringLiteral("new"));
    EXPECT_EQ(reader->text(0, reader->characterCount()), QStringLiteral("new"));
}

} // namespace
} // namespace kx57
