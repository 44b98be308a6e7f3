#include "app/studio/CodeHighlighter.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace kx57 {

namespace {

// The rules' word boundaries as ICU draws them: between a word character and
// any other, where word characters are the alphabetic ones, marks, decimal
// digits, connector punctuation and the two zero-width joiners. PCRE's own \b
// also counts other numbers as word characters, so "Ans²" would hide Ans.
QString icuWordBoundaries(const QString& pattern)
{
    static const QString word = QStringLiteral(R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}])");
    static const QString boundary =
        QStringLiteral("(?:(?<=%1)(?!%1)|(?<!%1)(?=%1))").arg(word);
    QString result;
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == u'b' && !inClass)
                result += boundary;
            else
                result += pattern.mid(i, 2);
            ++i;
            continue;
        }
        if (c == u'[')
            inClass = true;
        else if (c == u']')
            inClass = false;
        result += c;
    }
    return result;
}

// Compiled once per language; a pattern that does not compile stays out.
const std::vector<std::pair<QRegularExpression, QRgb>>& compiledRules(CodeLanguage language)
{
    auto compile = [](CodeLanguage which) {
        std::vector<std::pair<QRegularExpression, QRgb>> rules;
        for (const CodeRule& rule : codeRules(which)) {
            QRegularExpression expression(icuWordBoundaries(rule.pattern),
                                          QRegularExpression::UseUnicodePropertiesOption);
            if (expression.isValid())
                rules.emplace_back(std::move(expression), rule.colour);
        }
        return rules;
    };
    static const auto python = compile(CodeLanguage::python);
    static const auto tiBasic = compile(CodeLanguage::tiBasic);
    return language == CodeLanguage::python ? python : tiBasic;
}

} // namespace

CodeHighlighter::CodeHighlighter(QTextDocument* document, CodeLanguage language)
    : QSyntaxHighlighter(document), language_(language)
{
}

std::vector<QRgb> CodeHighlighter::colours(const QString& text, CodeLanguage language)
{
    std::vector<QRgb> result(static_cast<std::size_t>(text.size()), plainCodeColour);
    for (const auto& [expression, colour] : compiledRules(language)) {
        auto matches = expression.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const auto begin = static_cast<std::size_t>(match.capturedStart());
            const auto end = static_cast<std::size_t>(match.capturedEnd());
            std::fill(result.begin() + static_cast<std::ptrdiff_t>(begin),
                      result.begin() + static_cast<std::ptrdiff_t>(std::min(end, result.size())), colour);
        }
    }
    return result;
}

void CodeHighlighter::recolour()
{
    colours_ = document() ? colours(document()->toPlainText(), language_) : std::vector<QRgb>{};
    coloured_.assign(document() ? static_cast<std::size_t>(document()->blockCount()) : 0, false);
    // Paragraphs far from sight keep what they show until they come near,
    // when they take the new colours before they are drawn.
    showBlocks(shownFirst_, shownLast_);
}

void CodeHighlighter::showBlocks(int first, int last)
{
    setShownBlocks(first, last);
    if (!document())
        return;
    for (QTextBlock block = document()->findBlockByNumber(std::max(0, first - nearBlocks));
         block.isValid() && block.blockNumber() <= last + nearBlocks; block = block.next()) {
        const auto number = static_cast<std::size_t>(block.blockNumber());
        if (number >= coloured_.size() || !coloured_[number])
            rehighlightBlock(block);
    }
}

void CodeHighlighter::highlightBlock(const QString& text)
{
    const int number = currentBlock().blockNumber();
    if (static_cast<std::size_t>(number) >= coloured_.size())
        coloured_.resize(static_cast<std::size_t>(number) + 1, false);
    // Far from sight a paragraph stays plain until it comes near.
    coloured_[static_cast<std::size_t>(number)] = near(number);
    if (!near(number))
        return;
    const auto start = static_cast<std::size_t>(currentBlock().position());
    const auto length = static_cast<std::size_t>(text.size());
    // Between an edit and the next recolour the stored colours may be stale;
    // never read past them.
    std::size_t index = 0;
    while (index < length) {
        const std::size_t at = start + index;
        const QRgb colour = at < colours_.size() ? colours_[at] : plainCodeColour;
        std::size_t run = index + 1;
        while (run < length) {
            const std::size_t next = start + run;
            const QRgb nextColour = next < colours_.size() ? colours_[next] : plainCodeColour;
            if (nextColour != colour)
                break;
            ++run;
        }
        setFormat(static_cast<int>(index), static_cast<int>(run - index), QColor::fromRgb(colour));
        index = run;
    }
}

} // namespace kx57
