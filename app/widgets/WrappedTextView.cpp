#include "app/widgets/WrappedTextView.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <tuple>
#include <unordered_map>

namespace kx57 {

// What a text measures in one font, whatever the width it is shown at: its
// paragraphs and their natural widths, the advance of every character, and
// (worked out the first time a paragraph has to wrap) the pieces between the
// places where its lines may break.
struct WrappedTextView::Measures {
    QString text;
    QString fontKey;
    int lineHeight = 0;
    int ascent = 0;
    float tabStop = 0;

    struct Paragraph {
        int start;
        int length;
        float width;
    };
    std::vector<Paragraph> paragraphs;
    std::array<float, 128> ascii{};
    // Per UTF-16 unit when the text holds more than ASCII: a character's
    // advance stands on its first unit, the others of it count nothing.
    std::vector<float> advances;

    float advance(int i, float x) const
    {
        const char16_t c = text[i].unicode();
        if (c == u'\t')
            return static_cast<float>((std::floor(x / tabStop) + 1) * tabStop) - x;
        if (!advances.empty())
            return advances[static_cast<std::size_t>(i)];
        return c < 128 ? ascii[c] : 0;
    }

    // The pieces of a paragraph between the places where a line may break:
    // where each ends, its width and the width of the blanks that end it.
    // Empty for a paragraph with tabs, whose widths depend on where a piece
    // starts.
    struct Piece {
        int end;
        float width;
        float blanks;
    };
    const std::vector<Piece>& pieces(std::size_t paragraph) const
    {
        auto known = pieceCache.find(paragraph);
        if (known != pieceCache.end())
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
                    piece.blanks = text[i] == u' ' ? piece.blanks + step : 0;
                }
                result.push_back(piece);
                from = end;
            }
        }
        return pieceCache.emplace(paragraph, std::move(result)).first->second;
    }

    // Breaks [from, end) into lines at any character, the first line already
    // holding `x` from lineStart on; returns the width of the last line.
    float breakAnywhere(std::vector<Line>& lines, int& lineStart, int from, int end, float x, float width) const
    {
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

    std::vector<Line> wrap(float width) const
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

    // The lines at a width, kept for the few widths asked about last.
    std::shared_ptr<const std::vector<Line>> linesAt(int width) const
    {
        for (auto it = wraps.begin(); it != wraps.end(); ++it)
            if (it->first == width) {
                wraps.splice(wraps.begin(), wraps, it);
                return wraps.front().second;
            }
        auto lines = std::make_shared<const std::vector<Line>>(wrap(static_cast<float>(std::max(width, 1))));
        wraps.emplace_front(width, lines);
        if (wraps.size() > 6)
            wraps.pop_back();
        return lines;
    }

    mutable std::unordered_map<std::size_t, std::vector<Piece>> pieceCache;
    mutable std::list<std::pair<int, std::shared_ptr<const std::vector<Line>>>> wraps;
};

namespace {

using Measures = WrappedTextView::Measures;

// The figures of a font that every text in it shares, measured once per font:
// views of many short texts would otherwise measure the same 128 characters
// over and over. Control characters are measured only once a text holds
// them: no font has them, and looking for them through every fallback font
// costs more than all the others together.
void fontFigures(const QFont& font, const QString& text, Measures& m)
{
    static std::list<Measures> fonts;
    constexpr float unmeasured = -1;
    const auto control = [](char16_t c) { return c < 32 || c == 127; };
    const QString key = font.key();
    auto kept =
        std::find_if(fonts.begin(), fonts.end(), [&key](const Measures& known) { return known.fontKey == key; });
    if (kept == fonts.end()) {
        Measures& fresh = fonts.emplace_front();
        fresh.fontKey = key;
        const QFontMetrics whole(font);
        fresh.lineHeight = whole.lineSpacing();
        fresh.ascent = whole.ascent();
        const QFontMetricsF metrics(font);
        for (char16_t c = 0; c < 128; ++c)
            fresh.ascii[c] = control(c) ? unmeasured : static_cast<float>(metrics.horizontalAdvance(QChar(c)));
        fresh.tabStop = std::max(1.0f, 8 * fresh.ascii[u' ']);
        if (fonts.size() > 16)
            fonts.pop_back();
        kept = fonts.begin();
    }
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        if (c < 128 && kept->ascii[c] == unmeasured)
            kept->ascii[c] = static_cast<float>(QFontMetricsF(font).horizontalAdvance(unit));
    }
    m.fontKey = kept->fontKey;
    m.lineHeight = kept->lineHeight;
    m.ascent = kept->ascent;
    m.ascii = kept->ascii;
    m.tabStop = kept->tabStop;
}

std::shared_ptr<Measures> measure(const QString& text, const QFont& font)
{
    auto m = std::make_shared<Measures>();
    m->text = text;
    fontFigures(font, text, *m);
    const QFontMetricsF metrics(font);

    const int size = static_cast<int>(text.size());
    const QChar* units = text.constData();
    const bool ascii = std::all_of(units, units + size, [](QChar c) { return c.unicode() < 128; });
    if (!ascii) {
        // Each user-perceived character measured as the font draws it.
        m->advances.assign(static_cast<std::size_t>(size), 0);
        QHash<QString, float> known;
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
        int start = 0;
        for (qsizetype end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary()) {
            const int length = static_cast<int>(end) - start;
            const QStringView cluster(units + start, length);
            if (length == 1 && units[start].unicode() < 128) {
                m->advances[static_cast<std::size_t>(start)] = m->ascii[units[start].unicode()];
            } else if (cluster.contains(u'\n')) {
                // A line break ends a paragraph even inside a cluster ("\r\n").
                for (int i = start; i < static_cast<int>(end); ++i)
                    if (units[i].unicode() < 128)
                        m->advances[static_cast<std::size_t>(i)] = m->ascii[units[i].unicode()];
            } else {
                const QString key = cluster.toString();
                auto found = known.find(key);
                if (found == known.end())
                    found = known.insert(key, static_cast<float>(metrics.horizontalAdvance(key)));
                m->advances[static_cast<std::size_t>(start)] = *found;
            }
            start = static_cast<int>(end);
        }
    }

    int start = 0;
    float x = 0;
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

// Measures are shared between views of the same text and kept a while after
// the last view of them is gone: a tab built anew finds them again.
std::shared_ptr<Measures> measuresFor(const QString& text, const QFont& font)
{
    static std::list<std::shared_ptr<Measures>> recent;
    // Every text measured that something still holds (a view, or the notebook
    // for a cell out of sight), however long ago it was measured.
    static std::vector<std::weak_ptr<Measures>> held;
    const QString key = font.key();
    auto same = [&](const Measures& m) { return m.text.size() == text.size() && m.fontKey == key && m.text == text; };
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (same(**it)) {
            recent.splice(recent.begin(), recent, it);
            return recent.front();
        }
    }
    std::shared_ptr<Measures> found;
    std::erase_if(held, [&](const std::weak_ptr<Measures>& weak) {
        std::shared_ptr<Measures> m = weak.lock();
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
    std::shared_ptr<Measures> result = recent.front();
    // At most 32 texts, and at most 16 MB of them.
    constexpr qsizetype keptUnits = 8 << 20;
    qsizetype units = 0;
    std::size_t count = 0;
    for (auto it = recent.begin(); it != recent.end();) {
        units += (*it)->text.size();
        ++count;
        if (it != recent.begin() && (count > 32 || units > keptUnits))
            it = recent.erase(it);
        else
            ++it;
    }
    return result;
}

} // namespace

// What assistive technology reads: like the labels it stands for, a static
// text whose name is the text (unless one is given), with the text, the
// selection and the caret through the text interface.
class WrappedTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit WrappedTextAccessible(WrappedTextView* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

    static QAccessibleInterface* factory(const QString& className, QObject* object)
    {
        if (className == QLatin1String(WrappedTextView::staticMetaObject.className()))
            if (auto* view = qobject_cast<WrappedTextView*>(object))
                return new WrappedTextAccessible(view);
        return nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? view()->text() : name;
        }
        case QAccessible::Value: return view()->text();
        default: return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.selectableText = true;
        state.multiLine = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && view()->hasSelectedText())
            std::tie(*start, *end) = view()->selection();
    }
    int selectionCount() const override { return view()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { view()->setSelection(start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            view()->setSelection(view()->caret_, view()->caret_);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            view()->setSelection(start, end);
    }
    int cursorPosition() const override { return view()->caret_; }
    void setCursorPosition(int position) override { view()->setSelection(position, position); }

    QString text(int start, int end) const override
    {
        const QString& all = view()->text();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(view()->text().size()); }

    // In screen coordinates, as the interface wants them.
    QRect characterRect(int offset) const override
    {
        const WrappedTextView* v = view();
        const std::vector<WrappedTextView::Line>& lines = v->linesAt(v->width());
        if (lines.empty() || offset < 0 || offset > characterCount())
            return {};
        auto line = std::upper_bound(lines.begin(), lines.end(), offset,
                                     [](int at, const WrappedTextView::Line& l) { return at < l.start; });
        if (line != lines.begin())
            --line;
        const auto index = static_cast<int>(line - lines.begin());
        const double left = v->xAt(*line, offset);
        const int end = line->start + line->length;
        const double right = offset < end ? v->xAt(*line, offset + 1) : left + v->measures().ascii[u' '];
        const QRect local(QPoint(static_cast<int>(std::floor(left)), v->lineTop(index)),
                          QPoint(static_cast<int>(std::ceil(right)) - 1, v->lineTop(index) + v->measures().lineHeight - 1));
        return QRect(v->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override { return view()->offsetAt(view()->mapFromGlobal(point)); }

    void scrollToSubstring(int start, int) override
    {
        // Every scrolling area around the view brings the start into sight.
        const QRect rect = characterRect(start);
        if (rect.isEmpty())
            return;
        for (QWidget* up = view()->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget()) {
                const QPoint at = area->widget()->mapFromGlobal(rect.center());
                area->ensureVisible(at.x(), at.y(), 0, rect.height());
            }
    }
    // The text has no runs of its own: one run, no attributes.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    WrappedTextView* view() const { return static_cast<WrappedTextView*>(widget()); }
};

WrappedTextView::WrappedTextView(QWidget* parent) : QWidget(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&WrappedTextAccessible::factory);
        return true;
    }();
    (void)accessible;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // Measured when first needed: the font is often set right after this.
}

WrappedTextView::~WrappedTextView() = default;

const WrappedTextView::Measures& WrappedTextView::measures() const
{
    if (!measures_)
        measures_ = measuresFor(QString(), font());
    return *measures_;
}

void WrappedTextView::setText(const QString& text)
{
    if (text.size() == measures().text.size() && text == measures().text)
        return;
    const bool hadSelection = hasSelectedText();
    const QString old = QAccessible::isActive() ? measures().text : QString();
    measures_ = measuresFor(text, font());
    shown_.reset();
    shownWidth_ = -1;
    anchor_ = caret_ = 0;
    dragging_ = false;
    if (hadSelection)
        emit copyAvailable(false);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, old, text);
        QAccessible::updateAccessibility(&changed);
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    updateGeometry();
    update();
}

const QString& WrappedTextView::text() const
{
    return measures().text;
}

void WrappedTextView::setLineSpacing(int extra)
{
    if (extra == extraSpacing_)
        return;
    extraSpacing_ = extra;
    updateGeometry();
    update();
}

int WrappedTextView::pitch() const
{
    return measures().lineHeight + extraSpacing_;
}

const std::vector<WrappedTextView::Line>& WrappedTextView::linesAt(int width) const
{
    if (!shown_ || shownWidth_ != width) {
        shown_ = measures().linesAt(width);
        shownWidth_ = width;
    }
    return *shown_;
}

std::vector<WrappedTextView::Line> WrappedTextView::lines(int width) const
{
    return *measures().linesAt(width);
}

int WrappedTextView::lineTop(int line) const
{
    return line * pitch();
}

std::shared_ptr<Measures> WrappedTextView::measured(const QString& text, const QFont& font)
{
    return measuresFor(text, font);
}

int WrappedTextView::heightFor(const Measures& measures, int extraSpacing, int width)
{
    const auto count = static_cast<int>(measures.linesAt(width)->size());
    return count * (measures.lineHeight + extraSpacing) - extraSpacing;
}

int WrappedTextView::heightForWidth(int width) const
{
    hintWidth_ = width;
    return heightFor(measures(), extraSpacing_, width);
}

QSize WrappedTextView::sizeHint() const
{
    // Before a layout has asked at a width, the width the text was last
    // wrapped at (by another view of it, or by what reckoned its height
    // without one): a long text is not wrapped again at a width it will not take.
    int width = hintWidth_;
    if (width <= 0)
        width = measures().wraps.empty() ? std::max(this->width(), 100) : measures().wraps.front().first;
    return {width, heightForWidth(width)};
}

QSize WrappedTextView::minimumSizeHint() const
{
    return {0, measures().lineHeight};
}

double WrappedTextView::xAt(const Line& line, int offset) const
{
    float x = 0;
    for (int i = line.start; i < offset && i < line.start + line.length; ++i)
        x += measures().advance(i, x);
    return x;
}

int WrappedTextView::offsetAt(QPoint point) const
{
    const std::vector<Line>& shown = linesAt(width());
    if (shown.empty() || point.y() < 0)
        return 0;
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(point.y() / pitch()), shown.size() - 1);
    if (point.y() >= static_cast<int>(shown.size()) * pitch())
        return static_cast<int>(measures().text.size());
    const Line& line = shown[index];
    float x = 0;
    for (int i = line.start; i < line.start + line.length; ++i) {
        const float step = measures().advance(i, x);
        if (step <= 0)
            continue; // the rest of a character
        if (point.x() < x + step / 2)
            return i;
        x += step;
    }
    return line.start + line.length;
}

std::pair<int, int> WrappedTextView::selection() const
{
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

void WrappedTextView::setSelection(int start, int end)
{
    const int size = static_cast<int>(measures().text.size());
    select(std::clamp(start, 0, size), std::clamp(end, 0, size));
}

void WrappedTextView::select(int anchor, int caret)
{
    if (anchor == anchor_ && caret == caret_)
        return;
    const bool had = hasSelectedText();
    anchor_ = anchor;
    caret_ = caret;
    update();
    if (QAccessible::isActive()) {
        const auto [start, end] = selection();
        if (start == end) {
            QAccessibleTextCursorEvent moved(this, caret_);
            QAccessible::updateAccessibility(&moved);
        } else {
            QAccessibleTextSelectionEvent selected(this, start, end);
            selected.setCursorPosition(caret_);
            QAccessible::updateAccessibility(&selected);
        }
    }
    if (had != hasSelectedText())
        emit copyAvailable(hasSelectedText());
}

QString WrappedTextView::selectedText() const
{
    const auto [start, end] = selection();
    return measures().text.mid(start, end - start);
}

void WrappedTextView::copy() const
{
    if (hasSelectedText())
        QApplication::clipboard()->setText(selectedText());
}

void WrappedTextView::selectAll()
{
    select(0, static_cast<int>(measures().text.size()));
}

void WrappedTextView::paintEvent(QPaintEvent* event)
{
    const std::vector<Line>& shown = linesAt(width());
    if (shown.empty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    const auto [selStart, selEnd] = selection();
    const QString& text = measures().text;
    const int step = pitch();
    const auto first = static_cast<std::size_t>(std::max(0, event->rect().top() / step));
    const auto last = std::min(shown.size() - 1, static_cast<std::size_t>(std::max(0, event->rect().bottom() / step)));

    auto drawLine = [&](const Line& line, double baseline) {
        // Tabs are drawn as the gap they measure: the text between them piece by piece.
        int from = line.start;
        int end = line.start + line.length;
        // Blanks that hang past the edge draw nothing (there may be very many).
        while (end > from && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
            --end;
        while (from < end) {
            int to = from;
            while (to < end && text[to] != u'\t')
                ++to;
            if (to > from)
                painter.drawText(QPointF(xAt(line, from), baseline), text.mid(from, to - from));
            from = to + 1;
        }
    };

    for (std::size_t index = first; index <= last; ++index) {
        const Line& line = shown[index];
        const int top = static_cast<int>(index) * step;
        const double baseline = top + measures().ascent;
        painter.setPen(ink);
        drawLine(line, baseline);
        const int end = line.start + line.length;
        if (selStart < selEnd && selStart <= end && selEnd > line.start) {
            const double left = xAt(line, std::max(selStart, line.start));
            double right = xAt(line, std::min(selEnd, end));
            if (selEnd > end)
                right += measures().ascii[u' ']; // the line break is selected too
            const QRectF band(left, top, right - left, measures().lineHeight);
            painter.save();
            painter.setClipRect(band);
            painter.fillRect(band, highlight);
            painter.setPen(highlighted);
            drawLine(line, baseline);
            painter.restore();
        }
    }
}

void WrappedTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int at = offsetAt(event->position().toPoint());
    select(event->modifiers().testFlag(Qt::ShiftModifier) ? anchor_ : at, at);
    dragging_ = true;
}

void WrappedTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && event->buttons().testFlag(Qt::LeftButton))
        select(anchor_, offsetAt(event->position().toPoint()));
}

void WrappedTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    QClipboard* clipboard = QApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void WrappedTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the pointer, within its paragraph.
    const QString& text = measures().text;
    const int at = offsetAt(event->position().toPoint());
    const auto& paragraphs = measures().paragraphs;
    auto paragraph = std::upper_bound(paragraphs.begin(), paragraphs.end(), at,
                                      [](int offset, const Measures::Paragraph& p) { return offset < p.start; });
    if (paragraph == paragraphs.begin())
        return;
    --paragraph;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text.constData() + paragraph->start, paragraph->length);
    words.setPosition(at - paragraph->start);
    const qsizetype start = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    words.setPosition(at - paragraph->start);
    const qsizetype end = words.toNextBoundary();
    if (start < 0 || end < 0)
        return;
    select(paragraph->start + static_cast<int>(start), paragraph->start + static_cast<int>(end));
    dragging_ = false;
}

void WrappedTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void WrappedTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyItem = menu.addAction(QStringLiteral("Copy"));
    copyItem->setEnabled(hasSelectedText());
    connect(copyItem, &QAction::triggered, this, &WrappedTextView::copy);
    connect(menu.addAction(QStringLiteral("Select All")), &QAction::triggered, this, &WrappedTextView::selectAll);
    menu.exec(event->globalPos());
}

void WrappedTextView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && measures_ && measures_->fontKey != font().key()) {
        measures_ = measuresFor(measures_->text, font());
        shown_.reset();
        shownWidth_ = -1;
        updateGeometry();
        update();
    }
}

} // namespace kx57
