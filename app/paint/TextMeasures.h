#pragma once

#include <QString>

#include <array>
#include <cmath>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QFont;

namespace kx57 {

// What a text measures in one font, whatever the width it is shown at: its
// paragraphs and their natural widths, the advance of every character, and
// (worked out the first time a paragraph has to wrap) the pieces between the
// places where its lines may break, and its lines at the few widths asked
// about last. Measures are shared: whatever holds a text (a view, or the
// notebook for a cell out of sight) finds them again through `of`, and can
// reckon the text's height without a view.
class TextMeasures {
public:
    // A wrapped line: where it starts in the text and how many units it
    // takes (its line break excluded).
    struct Line {
        int start;
        int length;
    };
    struct Paragraph {
        int start;
        int length;
        float width;
    };

    // The measures of `text` in `font`: the same ones while anything holds
    // them, and kept a while after the last holder is gone (a tab built anew
    // finds them again).
    static std::shared_ptr<TextMeasures> of(const QString& text, const QFont& font);

    QString text;
    QString fontKey;
    int lineHeight = 0;
    int ascent = 0;
    float tabStop = 0;
    std::vector<Paragraph> paragraphs;
    std::array<float, 128> ascii{};
    // Per UTF-16 unit when the text holds more than ASCII: a character's
    // advance stands on its first unit, the others of it count nothing.
    std::vector<float> advances;

    // The advance of unit `i` standing at `x` (a tab reaches the next stop).
    // Here, to be inlined: the view walks its lines through it unit by unit.
    float advance(int i, float x) const
    {
        const char16_t c = text[i].unicode();
        if (c == u'\t')
            return static_cast<float>((std::floor(x / tabStop) + 1) * tabStop) - x;
        if (!advances.empty())
            return advances[static_cast<std::size_t>(i)];
        return c < 128 ? ascii[c] : 0;
    }
    // The lines at a width, kept for the few widths asked about last.
    std::shared_ptr<const std::vector<Line>> linesAt(int width) const;
    // The width the text was last wrapped at; none before it ever was.
    std::optional<int> lastWrapWidth() const;
    // The height of the lines at `width`, `extraSpacing` added between two.
    int height(int extraSpacing, int width) const;

private:
    // The pieces of a paragraph between the places where a line may break:
    // where each ends, its width and the width of the blanks that end it.
    // Empty for a paragraph with tabs, whose widths depend on where a piece
    // starts.
    struct Piece {
        int end;
        float width;
        float blanks;
    };
    const std::vector<Piece>& pieces(std::size_t paragraph) const;
    // Breaks [from, end) into lines at any character, the first line already
    // holding `x` from lineStart on; returns the width of the last line.
    float breakAnywhere(std::vector<Line>& lines, int& lineStart, int from, int end, float x, float width) const;
    std::vector<Line> wrap(float width) const;

    mutable std::unordered_map<std::size_t, std::vector<Piece>> pieceCache_;
    mutable std::list<std::pair<int, std::shared_ptr<const std::vector<Line>>>> wraps_;
};

} // namespace kx57
