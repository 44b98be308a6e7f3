/*
 * Holds the colouring rules of both languages and decides which lines open a block. codeRules()
 * returns one of two tables, each built on first use and then shared, so a returned reference
 * stays valid. opensBlock() reads only the one line it is given and uses none of those tables.
 */
#include "app/widgets/CodeLanguage.h"

#include <QRegularExpression>

namespace kx57 {

namespace {

constexpr QRgb keywordColour = 0xFFA45A76;
constexpr QRgb numberColour = 0xFFB27532;
constexpr QRgb builtinColour = 0xFF347B7D;
constexpr QRgb stringColour = 0xFF557C53;
constexpr QRgb commentColour = 0xFF92958C;

} // namespace

const std::vector<CodeRule>& codeRules(CodeLanguage language)
{
    // Order matters: strings and comments come last, so the "for" in 'wait for it' ends in the
    // string colour, not the keyword colour.
    static const std::vector<CodeRule> python{
        {QStringLiteral(R"(\b(import|from|as|def|return|for|in|if|else|elif|while|class|with|try|except|raise|True|False|None|and|or|not|lambda)\b)"),
         keywordColour},
        {QStringLiteral(R"(\b[0-9]+(?:\.[0-9]+)?\b)"), numberColour},
        {QStringLiteral(R"(\b(print|range|len|float|int|str|send_to_calculator)\b)"), builtinColour},
        {QStringLiteral(R"re((['"])(?:\\.|[^\\])*?\1)re"), stringColour},
        {QStringLiteral(R"(#[^\n]*)"), commentColour},
    };
    static const std::vector<CodeRule> tiBasic{
        {QStringLiteral(R"((?i)\b(If|Then|Else|End|For|While|Repeat|Lbl|Goto|Return|Stop|Pause|Menu|IS|DS)\b)"),
         keywordColour},
        {QStringLiteral(R"(\b[0-9]+(?:\.[0-9]+)?\b)"), numberColour},
        {QString::fromUtf8(
             R"((?i)\b(Disp|Output|ClrHome|Input|Prompt|Degree|Radian|DelVar|getKey|prgm[A-Z0-9θ]+|Str[0-9]|Ans)\b)"),
         builtinColour},
        {QStringLiteral(R"re("[^"\n]*(?:"|$))re"), stringColour},
    };
    return language == CodeLanguage::python ? python : tiBasic;
}

// Blanks at both ends are dropped before the test. In Python "  if x:  " opens a block, while "if
// x: y" does not, since the colon must come last.
bool opensBlock(CodeLanguage language, const QString& lineBeforeCaret)
{
    qsizetype begin = 0;
    qsizetype end = lineBeforeCaret.size();
    auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar::LineSeparator &&
                                      c != QChar::ParagraphSeparator; };
    while (begin < end && blank(lineBeforeCaret[begin]))
        ++begin;
    while (end > begin && blank(lineBeforeCaret[end - 1]))
        --end;
    const QString trimmed = lineBeforeCaret.mid(begin, end - begin);
    if (language == CodeLanguage::python)
        return trimmed.endsWith(u':');
    // Tested at the start of the trimmed line, in either case: "while X<5" opens a block, but
    // "While " is trimmed to "While" and lacks the blank the pattern needs.
    static const QRegularExpression opener(QStringLiteral(R"(^(?i:Then|Else|For\(|While\s|Repeat\s))"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return opener.match(trimmed).hasMatch();
}

} // namespace kx57
