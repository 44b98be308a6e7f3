#include "app/widgets/CodeHighlighter.h"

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

class CodeHighlighter::Scan {
public:
    Scan(QString text, CodeLanguage language) : text_(std::move(text))
    {
        // The text is checked once here, not again by every search in it;
        // a text that is no valid UTF-16 matches nothing, as a whole-text match of it.
        const bool valid = text_.isValidUtf16();
        for (const auto& [expression, colour] : compiledRules(language))
            rules_.push_back(Rule{&expression, colour, {}, 0, !valid});
    }

    // Every match that starts before `end` is known.
    void reach(qsizetype end)
    {
        for (Rule& rule : rules_) {
            // The rules match nothing empty: each search goes on where the
            // last match ended, as a global match does.
            while (!rule.done && rule.next < end) {
                const QRegularExpressionMatch match = rule.expression->match(
                    text_, rule.next, QRegularExpression::NormalMatch,
                    QRegularExpression::DontCheckSubjectStringMatchOption);
                if (!match.hasMatch()) {
                    rule.done = true;
                    break;
                }
                const qsizetype start = match.capturedStart();
                const qsizetype stop = std::max(match.capturedEnd(), start + 1);
                rule.ranges.emplace_back(start, stop);
                rule.next = stop;
            }
        }
    }

    // The colours of the units from `from` to `to`, later rules over earlier.
    void colour(qsizetype from, qsizetype to, std::vector<QRgb>& out)
    {
        out.assign(static_cast<std::size_t>(std::max<qsizetype>(0, to - from)), plainCodeColour);
        reach(to);
        for (const Rule& rule : rules_) {
            auto range = std::lower_bound(rule.ranges.begin(), rule.ranges.end(), from,
                                          [](const auto& r, qsizetype at) { return r.second <= at; });
            for (; range != rule.ranges.end() && range->first < to; ++range) {
                const qsizetype begin = std::max(range->first, from);
                const qsizetype end = std::min(range->second, to);
                std::fill(out.begin() + (begin - from), out.begin() + (end - from), rule.colour);
            }
        }
    }

    qsizetype size() const { return text_.size(); }

private:
    struct Rule {
        const QRegularExpression* expression;
        QRgb colour;
        std::vector<std::pair<qsizetype, qsizetype>> ranges; // in order, not overlapping
        qsizetype next;
        bool done;
    };
    QString text_;
    std::vector<Rule> rules_;
};

CodeHighlighter::CodeHighlighter(QTextDocument* document, CodeLanguage language)
    : QSyntaxHighlighter(document), language_(language)
{
}

CodeHighlighter::~CodeHighlighter() = default;

std::vector<QRgb> CodeHighlighter::colours(const QString& text, CodeLanguage language)
{
    Scan scan(text, language);
    std::vector<QRgb> result;
    scan.colour(0, text.size(), result);
    return result;
}

void CodeHighlighter::recolour()
{
    scan_ = std::make_unique<Scan>(document() ? document()->toPlainText() : QString(), language_);
    coloured_.assign(document() ? static_cast<std::size_t>(document()->blockCount()) : 0, false);
    windows_.clear();
    // Paragraphs far from sight keep what they show until they come near,
    // when they take the new colours before they are drawn.
    showBlocks(shownFirst_, shownLast_, windowFrom_ + longParagraph, windowTo_ - longParagraph);
}

void CodeHighlighter::setShown(int first, int last, int firstPosition, int lastPosition)
{
    shownFirst_ = first;
    shownLast_ = last;
    windowFrom_ = std::max(0, firstPosition - longParagraph);
    windowTo_ = lastPosition + longParagraph;
}

void CodeHighlighter::showBlocks(int first, int last, int firstPosition, int lastPosition)
{
    setShown(first, last, firstPosition, lastPosition);
    if (!document())
        return;
    for (QTextBlock block = document()->findBlockByNumber(std::max(0, first - nearBlocks));
         block.isValid() && block.blockNumber() <= last + nearBlocks; block = block.next()) {
        const int number = block.blockNumber();
        bool stale = static_cast<std::size_t>(number) >= coloured_.size() || !coloured_[static_cast<std::size_t>(number)];
        if (!stale && block.length() > longParagraph) {
            // What is in sight of a long paragraph lies within its coloured part.
            const int from = std::max(firstPosition, block.position());
            const int to = std::min(lastPosition, block.position() + block.length());
            const auto window = windows_.find(number);
            stale = from < to && (window == windows_.end() || from < window->second.first || to > window->second.second);
        }
        if (stale)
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
    if (!near(number) || !scan_)
        return;
    const qsizetype start = currentBlock().position();
    const qsizetype length = text.size();
    // A long paragraph: only the part around what is in sight.
    qsizetype from = start;
    qsizetype to = start + length;
    if (length > longParagraph) {
        from = std::clamp<qsizetype>(windowFrom_, start, to);
        to = std::clamp<qsizetype>(windowTo_, from, to);
        windows_[number] = {static_cast<int>(from), static_cast<int>(to)};
    } else {
        windows_.erase(number);
    }
    // Between an edit and the next recolour the scanned text may be stale:
    // never read past it.
    std::vector<QRgb> part;
    scan_->colour(std::min(from, scan_->size()), std::min(to, scan_->size()), part);
    part.resize(static_cast<std::size_t>(to - from), plainCodeColour);
    std::vector<QRgb> shown(static_cast<std::size_t>(length), plainCodeColour);
    std::copy(part.begin(), part.end(), shown.begin() + (from - start));
    qsizetype index = 0;
    while (index < length) {
        const QRgb colour = shown[static_cast<std::size_t>(index)];
        qsizetype run = index + 1;
        while (run < length && shown[static_cast<std::size_t>(run)] == colour)
            ++run;
        setFormat(static_cast<int>(index), static_cast<int>(run - index), QColor::fromRgb(colour));
        index = run;
    }
}

} // namespace kx57
