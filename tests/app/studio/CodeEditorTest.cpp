#include "app/widgets/CodeEditor.h"
#include "app/widgets/CodeHighlighter.h"
#include "app/widgets/PythonTextView.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx57 {
namespace {

constexpr QRgb plain = 0xFF303B40;
constexpr QRgb keyword = 0xFFA45A76;
constexpr QRgb number = 0xFFB27532;
constexpr QRgb builtin = 0xFF347B7D;
constexpr QRgb string = 0xFF557C53;
constexpr QRgb comment = 0xFF92958C;

// The colour of every character, named by the first character of each run.
struct Expect {
    const char* needle; // a substring of the text, taken at its first occurrence
    QRgb colour;
};

void expectColours(const QString& text, CodeLanguage language, std::initializer_list<Expect> expectations)
{
    const std::vector<QRgb> colours = CodeHighlighter::colours(text, language);
    ASSERT_EQ(colours.size(), static_cast<std::size_t>(text.size()));
    for (const Expect& expect : expectations) {
        const QString needle = QString::fromUtf8(expect.needle);
        const qsizetype at = text.indexOf(needle);
        ASSERT_GE(at, 0) << expect.needle;
        for (qsizetype i = at; i < at + needle.size(); ++i)
            EXPECT_EQ(colours[static_cast<std::size_t>(i)], expect.colour)
                << "\"" << expect.needle << "\" at " << i << " in " << text.toStdString();
    }
}

TEST(CodeColouring, PythonRulesAndTheirOrder)
{
    // A comment colours over the number in it; a string over its keyword.
    expectColours(QStringLiteral("x = 1  # note 2"), CodeLanguage::python,
                  {{"x = ", plain}, {"1", number}, {"# note 2", comment}});
    expectColours(QStringLiteral("s = 'for 3'"), CodeLanguage::python, {{"'for 3'", string}, {"s = ", plain}});
    // A string holding only a #: the comment runs to the end of the line.
    expectColours(QStringLiteral("a = '#'\nb"), CodeLanguage::python,
                  {{"'", string}, {"#'", comment}, {"b", plain}});
    expectColours(QStringLiteral("import math\nprint(len(x))\nIf x"), CodeLanguage::python,
                  {{"import", keyword}, {"math", plain}, {"print", builtin}, {"len", builtin}, {"If x", plain}});
    // No word boundary before the digit of X2; a decimal is one number.
    expectColours(QStringLiteral("X2 + 3.25"), CodeLanguage::python, {{"X2", plain}, {"3.25", number}});
    // A string may run over lines, up to the next matching quote.
    expectColours(QStringLiteral("\"a\nb\" c"), CodeLanguage::python, {{"\"a\nb\"", string}, {" c", plain}});
    expectColours(QStringLiteral("send_to_calculator('A', 2)"), CodeLanguage::python,
                  {{"send_to_calculator", builtin}, {"'A'", string}, {"2", number}});
}

TEST(CodeColouring, TIBasicRules)
{
    expectColours(QStringLiteral("disp \"HI\"\nDISP X2\nprgmabc\nStr1→Ans"), CodeLanguage::tiBasic,
                  {{"disp", builtin}, {"\"HI\"", string}, {"DISP", builtin}, {"X2", plain}, {"prgmabc", builtin},
                   {"Str1", builtin}, {"Ans", builtin}});
    expectColours(QStringLiteral("If A=1:Then\nEnd"), CodeLanguage::tiBasic,
                  {{"If", keyword}, {"1", number}, {"Then", keyword}, {"End", keyword}});
    expectColours(QString::fromUtf8("prgmAθ"), CodeLanguage::tiBasic, {{"prgmAθ", builtin}});
    // An unclosed string colours only when nothing but a final line break follows.
    expectColours(QStringLiteral("Disp \"AB\n"), CodeLanguage::tiBasic, {{"\"AB", string}});
    expectColours(QStringLiteral("Disp \"AB\nDisp 1"), CodeLanguage::tiBasic, {{"\"AB", plain}, {"1", number}});
    // A superscript two is no word character: it ends Ans and the 3.
    expectColours(QString::fromUtf8("Ans²→A\n3²+B²"), CodeLanguage::tiBasic,
                  {{"Ans", builtin}, {"²→A", plain}, {"3", number}, {"B", plain}});
    // A combining mark belongs to its word.
    expectColours(QString::fromUtf8("Ans\u0301 2\u0301"), CodeLanguage::tiBasic, {{"Ans", plain}, {"2", plain}});
    // No comment rule in TI-BASIC.
    expectColours(QStringLiteral("# 5"), CodeLanguage::tiBasic, {{"# ", plain}, {"5", number}});
}

QRgb documentColourAt(const CodeEditor& editor, int position)
{
    const QTextBlock block = editor.textView()->document()->findBlock(position);
    const int offset = position - block.position();
    QRgb colour = 0;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (offset >= range.start && offset < range.start + range.length)
            colour = range.format.foreground().color().rgb();
    return colour;
}

TEST(CodeEditorView, ColoursTheDocumentAndRecoloursOnLanguageChange)
{
    CodeEditor editor(CodeLanguage::python);
    editor.setText("if x:\n    Disp 1");
    EXPECT_EQ(documentColourAt(editor, 0), keyword);
    EXPECT_EQ(documentColourAt(editor, 10), plain); // Disp
    EXPECT_EQ(documentColourAt(editor, 15), number);
    editor.setLanguage(CodeLanguage::tiBasic);
    EXPECT_EQ(documentColourAt(editor, 0), keyword); // If, any case
    EXPECT_EQ(documentColourAt(editor, 10), builtin);
}

// Shows the editor 500 by 300 with the text, painted once.
PythonTextView* showInSmallWindow(CodeEditor& editor, const std::string& text)
{
    editor.resize(500, 300);
    editor.setText(text);
    editor.show();
    QApplication::processEvents();
    return editor.textView();
}

TEST(CodeEditorView, ALongTextTakesItsColoursWhereverItIsScrolledTo)
{
    // Every line shown is coloured, wherever the editor is scrolled to.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "if x == " + std::to_string(i) + ":  # line\n";
    text += "y = 7";
    CodeEditor editor(CodeLanguage::python);
    PythonTextView* view = showInSmallWindow(editor, text);
    const QTextDocument* document = view->document();
    QScrollBar* bar = view->verticalScrollBar();
    for (int value : {bar->maximum() / 2, bar->maximum(), 0}) {
        bar->setValue(value);
        QApplication::processEvents();
        const std::vector<PythonTextView::BlockTop> shown = view->visibleBlockTops();
        ASSERT_FALSE(shown.empty());
        for (const PythonTextView::BlockTop& block : shown) {
            const int start = document->findBlockByNumber(block.number).position();
            if (block.number == 5000) {
                EXPECT_EQ(documentColourAt(editor, start + 4), number);
                continue;
            }
            EXPECT_EQ(documentColourAt(editor, start), keyword) << block.number;
            EXPECT_EQ(documentColourAt(editor, start + 8), number) << block.number;
            EXPECT_EQ(documentColourAt(editor, document->findBlockByNumber(block.number).length() + start - 3),
                      comment)
                << block.number;
        }
    }
}

TEST(CodeEditorView, ColoursTakenAsFarAsNeededEqualTheWholeTextsColours)
{
    // Strings over several lines, quotes inside comments and comment signs
    // inside strings, an unclosed string at the end: each paragraph's colours,
    // sought only as far as it, are those of the whole text.
    const std::vector<std::pair<QString, CodeLanguage>> texts{
        {QStringLiteral("s = '''a\n# not a comment\nb'''\nx = 1  # it's\nif y:\n    t = \"#\"\nu = 'open\nv = 2"),
         CodeLanguage::python},
        {QStringLiteral("Disp \"A\nIf X=1:Then\nOutput(1,1,\"B\")\nEnd\nDisp \"C\n"), CodeLanguage::tiBasic},
    };
    for (const auto& [text, language] : texts) {
        CodeEditor editor(language);
        editor.setText(text.toStdString());
        const std::vector<QRgb> whole = CodeHighlighter::colours(text, language);
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] != u'\n') {
                EXPECT_EQ(documentColourAt(editor, i), whole[static_cast<std::size_t>(i)])
                    << text.toStdString() << " at " << i;
            }
        }
    }
}

TEST(CodeEditorView, OneVeryLongLineIsColouredWhereverItIsScrolledTo)
{
    // One paragraph of 256,000 characters is coloured around what is in
    // sight of it, wherever that is.
    std::string text;
    for (unsigned i = 0; text.size() < 256'000; ++i)
        text += "x" + std::to_string(i) + " = " + std::to_string(i * 7) + "; ";
    CodeEditor editor(CodeLanguage::python);
    PythonTextView* view = showInSmallWindow(editor, text);
    QScrollBar* bar = view->verticalScrollBar();
    const QString shown = QString::fromStdString(text);
    for (int value : {bar->maximum() / 2, bar->maximum(), bar->maximum() / 5, 0}) {
        bar->setValue(value);
        QApplication::processEvents();
        for (QPoint at : {view->viewport()->rect().topLeft(), view->viewport()->rect().center()}) {
            const int position = view->cursorForPosition(at).position();
            const qsizetype equals = shown.indexOf(QStringLiteral("= "), position);
            ASSERT_GE(equals, 0);
            EXPECT_EQ(documentColourAt(editor, static_cast<int>(equals) + 2), number) << value << " " << position;
        }
    }
}

TEST(CodeEditorView, BindingSeesUserEditsOnlyAndSameTextKeepsTheCaret)
{
    CodeEditor editor;
    std::vector<std::string> edits;
    editor.setOnTextEdited([&](const std::string& text) { edits.push_back(text); });
    editor.setText("abc");
    EXPECT_TRUE(edits.empty());

    PythonTextView* view = editor.textView();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(1);
    view->setTextCursor(cursor);
    QTest::keyClicks(view, "Z");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits.back(), "aZbc");
    EXPECT_EQ(view->document()->toPlainText(), QStringLiteral("aZbc"));
    EXPECT_EQ(documentColourAt(editor, 0), plain);

    // The owner redraws with the text it was given: nothing is written back.
    editor.setText("aZbc");
    EXPECT_EQ(view->textCursor().position(), 2);
    EXPECT_TRUE(view->document()->isUndoAvailable());

    // Characters the user did not touch come back as they were.
    editor.setText("a\u00a0b\u2028c\nd");
    cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End);
    view->setTextCursor(cursor);
    QTest::keyClicks(view, "e");
    EXPECT_EQ(edits.back(), "a\u00a0b\u2028c\nde");
    EXPECT_EQ(editor.text(), "a\u00a0b\u2028c\nde");

    // A different text from the owner replaces the shown one without echo.
    edits.clear();
    editor.setText("x = 10");
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(editor.text(), "x = 10");
    EXPECT_EQ(documentColourAt(editor, 4), number);
}

struct ReturnCase {
    CodeLanguage language;
    const char* before;
    const char* after;
    const char* expected;
};

TEST(CodeEditorView, ReturnCarriesIndentation)
{
    const ReturnCase cases[] = {
        {CodeLanguage::python, "    if x > 0:", "", "    if x > 0:\n        "},
        {CodeLanguage::python, "  abc:", "def", "  abc:\n      def"},
        {CodeLanguage::python, "if x:  # check", "", "if x:  # check\n"},
        {CodeLanguage::python, "\tx = 1", "", "\tx = 1\n"},
        {CodeLanguage::python, "  x", "", "  x\n  "},
        {CodeLanguage::tiBasic, "  While X<5", "", "  While X<5\n      "},
        {CodeLanguage::tiBasic, "While", "", "While\n"},
        {CodeLanguage::tiBasic, "  Then", "", "  Then\n      "},
        {CodeLanguage::tiBasic, "for(I,1,9", "", "for(I,1,9\n    "},
        {CodeLanguage::tiBasic, "If A=1:Then", "", "If A=1:Then\n"},
    };
    for (const ReturnCase& c : cases) {
        CodeEditor editor(c.language);
        editor.setText(std::string(c.before) + c.after);
        PythonTextView* view = editor.textView();
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(static_cast<int>(QString::fromUtf8(c.before).size()));
        view->setTextCursor(cursor);
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(editor.text(), c.expected) << c.before;
    }
}

TEST(CodeEditorView, TabAndShiftReturn)
{
    CodeEditor editor;
    int runs = 0;
    editor.setText("ab");
    QTextCursor cursor = editor.textView()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    editor.textView()->setTextCursor(cursor);
    QTest::keyClick(editor.textView(), Qt::Key_Tab);
    EXPECT_EQ(editor.text(), "    b");

    // Without an action Shift-Return does nothing at all.
    QTest::keyClick(editor.textView(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor.text(), "    b");

    editor.setOnRun([&] { ++runs; });
    QTest::keyClick(editor.textView(), Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(editor.text(), "    b");
    // Only Return runs it, not the keypad's Enter.
    QTest::keyClick(editor.textView(), Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(runs, 1);

    // Read-only text still runs the action and refuses edits.
    editor.setEditable(false);
    editor.setText("x");
    QTest::keyClick(editor.textView(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(runs, 2);
    QTest::keyClicks(editor.textView(), "q");
    QTest::keyClick(editor.textView(), Qt::Key_Tab);
    EXPECT_EQ(editor.text(), "x");
    EXPECT_FALSE(editor.isEditable());
}

} // namespace
} // namespace kx57

namespace kx57 {
namespace {

TEST(CodeEditorView, CaretInTheAccentColour)
{
    CodeEditor editor;
    editor.resize(300, 200);
    editor.setText("abc");
    editor.show();
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    PythonTextView* view = editor.textView();
    view->setFocus();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(3);
    view->setTextCursor(cursor);
    ASSERT_TRUE(view->caretShown());
    const QImage image = view->viewport()->grab().toImage();
    const QRect caret = view->cursorRect();
    EXPECT_EQ(image.pixel(caret.left(), caret.center().y()), qRgb(201, 94, 54));
}

} // namespace
} // namespace kx57
