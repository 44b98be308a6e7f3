/*
 * Measures a text in a font once, then answers line and height questions about it at any width.
 * `of` looks for measures among the recent texts, then among those still held elsewhere, and only
 * then has `measure` build them from a table shared by all texts of the font. `linesAt` wraps on
 * demand, paragraph by paragraph: whole pieces between break places first, single characters where
 * a piece is too long or tabs are present. The caches are function statics and mutable members
 * changed without a lock, even by const methods, so calls must stay on one thread.
 */
#include "app/paint/TextMeasures.h"

#include "base/IndexedText.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <list>

namespace kx57 {

namespace {

// UTF-16 units of valid UTF-8 text: one a scalar, two above U+FFFF.
int utf16Length(std::string_view utf8)
{
    int units = 0;
    for (const char c : utf8) {
        // Plain char may be signed, and a negative value would fail the comparison with 0xF0.
        // Continuation bytes add nothing: C3 A9 counts 1, F0 9F 98 80 counts 2.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The figures of a font that every text in it shares, measured once per font:
// views of many short texts would otherwise measure the same 128 characters
// over and over. Control characters are measured only once a text holds
// them: no font has them, and looking for them through every fallback font
// costs more than all the others together.
void fontFigures(const QFont& font, const QString& text, TextMeasures& m)
{
    static std::list<TextMeasures> fonts;
    // Marks a control character not measured yet. The table copied into a text's measures may
    // still hold it for controls that text lacks, so `ascii` is to be read only for characters of
    // the text itself.
    constexpr float unmeasured = -1;
    const auto control = [](char16_t c) { return c < 32 || c == 127; };
    const QString key = font.key();
    auto kept =
        std::find_if(fonts.begin(), fonts.end(), [&key](const TextMeasures& known) { return known.fontKey == key; });
    if (kept == fonts.end()) {
        TextMeasures& fresh = fonts.emplace_front();
        fresh.fontKey = key;
        const QFontMetrics whole(font);
        fresh.lineHeight = whole.lineSpacing();
        fresh.ascent = whole.ascent();
        const QFontMetricsF metrics(font);
        for (char16_t c = 0; c < 128; ++c)
            fresh.ascii[c] = control(c) ? unmeasured : static_cast<float>(metrics.horizontalAdvance(QChar(c)));
        // At least 1, because `advance` divides by the tab stop.
        fresh.tabStop = std::max(1.0f, 8 * fresh.ascii[u' ']);
        // A hit does not move a font forward, so the font added longest ago goes first, not the
        // one least used.
        if (fonts.size() > 16)
            fonts.pop_back();
        kept = fonts.begin();
    }
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        if (c < 128 && kept->ascii[c] == unmeasured)
            kept->ascii[c] = static_cast<float>(QFontMetricsF(font).horizontalAdvance(unit));
    }
    // Copied out, so the measures outlive the font's entry when it is dropped.
    m.fontKey = kept->fontKey;
    m.lineHeight = kept->lineHeight;
    m.ascent = kept->ascent;
    m.ascii = kept->ascii;
    m.tabStop = kept->tabStop;
}

std::shared_ptr<TextMeasures> measure(const QString& text, const QFont& font)
{
    auto m = std::make_shared<TextMeasures>();
    m->text = text;
    fontFigures(font, text, *m);
    const QFontMetricsF metrics(font);

    const int size = static_cast<int>(text.size());
    const QChar* units = text.constData();
    // For plain ASCII `advances` stays empty, which is how `advance` knows to read the `ascii`
    // table instead.
    const bool ascii = std::all_of(units, units + size, [](QChar c) { return c.unicode() < 128; });
    if (!ascii) {
        // Each user-perceived character measured as the font draws it.
        m->advances.assign(static_cast<std::size_t>(size), 0);
        QHash<QString, float> known;
        const QByteArray utf8 = text.toUtf8();
        int start = 0;
        for (const std::string_view character : IndexedText(std::string_view(utf8.constData(), utf8.size()))) {
            // The characters come as UTF-8 bytes while `advances` is indexed by UTF-16 unit, so
            // `start` has to move by the converted length to stay in step.
            const int length = utf16Length(character);
            const int end = start + length;
            const QStringView cluster(units + start, length);
            if (length == 1 && units[start].unicode() < 128) {
                m->advances[static_cast<std::size_t>(start)] = m->ascii[units[start].unicode()];
            } else if (cluster.contains(u'\n')) {
                // A line break ends a paragraph even inside a cluster ("\r\n").
                for (int i = start; i < end; ++i)
                    if (units[i].unicode() < 128)
                        m->advances[static_cast<std::size_t>(i)] = m->ascii[units[i].unicode()];
            } else {
                const QString key = cluster.toString();
                auto found = known.find(key);
                if (found == known.end())
                    found = known.insert(key, static_cast<float>(metrics.horizontalAdvance(key)));
                // The other units keep the 0 they were assigned: an "e" followed by a combining
                // accent gives its whole width, then 0.
                m->advances[static_cast<std::size_t>(start)] = *found;
            }
            start = end;
        }
    }

    int start = 0;
    float x = 0;
    // The extra turn at `size` closes the last paragraph. An empty text thus has one empty
    // paragraph, and "a\n" has two: {0, 1} and {2, 0}.
    for (int i = 0; i <= size; ++i) {
        if (i == size || units[i] == u'\n') {
            m->paragraphs.push_back({start, i - start, x});
            start = i + 1;
            x = 0;
        } else {
            x += m->advance(i, x);
        }
    }
    return m;
}

} // namespace

std::shared_ptr<TextMeasures> TextMeasures::of(const QString& text, const QFont& font)
{
    static std::list<std::shared_ptr<TextMeasures>> recent;
    // Every text measured that something still holds (a view, or the notebook
    // for a cell out of sight), however long ago it was measured.
    static std::vector<std::weak_ptr<TextMeasures>> held;
    const QString key = font.key();
    auto same = [&](const TextMeasures& m) { return m.text.size() == text.size() && m.fontKey == key && m.text == text; };
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (same(**it)) {
            recent.splice(recent.begin(), recent, it);
            return recent.front();
        }
    }
    std::shared_ptr<TextMeasures> found;
    // One sweep both looks for the text and forgets entries whose measures are gone.
    std::erase_if(held, [&](const std::weak_ptr<TextMeasures>& weak) {
        std::shared_ptr<TextMeasures> m = weak.lock();
        if (m && !found && same(*m))
            found = m;
        return !m;
    });
    if (found)
        recent.push_front(found);
    else {
        recent.push_front(measure(text, font));
        held.push_back(recent.front());
    }
    // Taken before the trimming below, which may drop list entries but not the front one, however
    // large it is.
    std::shared_ptr<TextMeasures> result = recent.front();
    // At most 32 texts, and at most 16 MB of them.
    constexpr qsizetype keptUnits = 8 << 20;
    qsizetype units = 0;
    std::size_t count = 0;
    for (auto it = recent.begin(); it != recent.end();) {
        // Dropped texts stay in the sums, so once a limit is passed everything older goes too.
        // With 5, 2 and 3 million units the third brings 10 million, over 8,388,608, and a tiny
        // fourth is dropped with it.
        units += (*it)->text.size();
        ++count;
        if (it != recent.begin() && (count > 32 || units > keptUnits))
            it = recent.erase(it);
        else
            ++it;
    }
    return result;
}

const std::vector<TextMeasures::Piece>& TextMeasures::pieces(std::size_t paragraph) const
{
    auto known = pieceCache_.find(paragraph);
    if (known != pieceCache_.end())
        return known->second;
    const Paragraph& p = paragraphs[paragraph];
    std::vector<Piece> result;
    const QStringView units(text.constData() + p.start, p.length);
    if (!units.contains(u'\t')) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, units.data(), p.length);
        int from = p.start;
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
            const int end = p.start + static_cast<int>(at);
            Piece piece{end, 0, 0};
            for (int i = from; i < end; ++i) {
                const float step = advance(i, 0);
                piece.width += step;
                // Any other character resets the run, so only the final spaces count: steps of 5,
                // 5 for "ab" and 3, 3 for two spaces give width 16, blanks 6.
                piece.blanks = text[i] == u' ' ? piece.blanks + step : 0;
            }
            result.push_back(piece);
            from = end;
        }
    }
    // The reference stays good while other paragraphs are added, since an unordered_map does not
    // move its elements when it grows.
    return pieceCache_.emplace(paragraph, std::move(result)).first->second;
}

float TextMeasures::breakAnywhere(std::vector<Line>& lines, int& lineStart, int from, int end, float x, float width) const
{
    // A break leaves `i` in place, so the character is measured again at 0, which matters for a
    // tab. Requiring `i > lineStart` gives each line at least one unit and keeps the loop from
    // standing still. With steps 4, 4, 4 and width 10, the third starts a new line and 4 is
    // returned.
    for (int i = from; i < end;) {
        const float step = advance(i, x);
        const char16_t c = text[i].unicode();
        // Blanks hang past the edge; any other character that does not
        // fit starts the next line. (The rest of a character measures
        // nothing and stays with its start.)
        if (step > 0 && x + step > width && i > lineStart && c != u' ' && c != u'\t') {
            lines.push_back({lineStart, i - lineStart});
            lineStart = i;
            x = 0;
            continue;
        }
        x += step;
        ++i;
    }
    return x;
}

std::vector<TextMeasures::Line> TextMeasures::wrap(float width) const
{
    std::vector<Line> lines;
    lines.reserve(paragraphs.size());
    for (std::size_t index = 0; index < paragraphs.size(); ++index) {
        const Paragraph& p = paragraphs[index];
        const int end = p.start + p.length;
        if (p.width <= width) {
            lines.push_back({p.start, p.length});
            continue;
        }
        int lineStart = p.start;
        const std::vector<Piece>& parts = pieces(index);
        if (parts.empty()) {
            // Tabs: character by character.
            breakAnywhere(lines, lineStart, p.start, end, 0, width);
            lines.push_back({lineStart, end - lineStart});
            continue;
        }
        // Whole pieces while they fit (their final blanks may hang past
        // the edge); a piece longer than a line breaks inside.
        float x = 0;
        int from = p.start;
        for (const Piece& piece : parts) {
            const float shown = piece.width - piece.blanks;
            // With width 100 and `x` 60, a piece of 45 with 5 of blanks shows 40 and still fits;
            // `x` becomes 105, and the next piece that shows anything starts a line. A piece wider
            // than the line also closes a begun line here, before it is broken inside.
            if (x > 0 && x + shown > width) {
                lines.push_back({lineStart, from - lineStart});
                lineStart = from;
                x = 0;
            }
            if (shown <= width)
                x += piece.width;
            else
                x = breakAnywhere(lines, lineStart, from, piece.end, x, width);
            from = piece.end;
        }
        lines.push_back({lineStart, end - lineStart});
    }
    return lines;
}

std::shared_ptr<const std::vector<TextMeasures::Line>> TextMeasures::linesAt(int width) const
{
    for (auto it = wraps_.begin(); it != wraps_.end(); ++it)
        if (it->first == width) {
            // The front is the width asked about last, which `lastWrapWidth` relies on.
            wraps_.splice(wraps_.begin(), wraps_, it);
            return wraps_.front().second;
        }
    // Widths below 1 are wrapped as 1 but kept under the width asked for. The lines are shared, so
    // a caller's copy survives the entry being dropped.
    auto lines = std::make_shared<const std::vector<Line>>(wrap(static_cast<float>(std::max(width, 1))));
    wraps_.emplace_front(width, lines);
    if (wraps_.size() > 6)
        wraps_.pop_back();
    return lines;
}

std::optional<int> TextMeasures::lastWrapWidth() const
{
    if (wraps_.empty())
        return std::nullopt;
    return wraps_.front().first;
}

int TextMeasures::height(int extraSpacing, int width) const
{
    // Going through `linesAt` makes this width the last one wrapped at. Three lines of height 20
    // with 4 between them give 3 * 24 - 4 = 68.
    const auto count = static_cast<int>(linesAt(width)->size());
    return count * (lineHeight + extraSpacing) - extraSpacing;
}

} // namespace kx57
