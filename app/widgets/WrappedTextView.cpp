/*
 * Shows a read-only wrapped text that can be selected by mouse, keyboard or assistive tools. The
 * text lives inside the measures, which setText and a font change replace; linesAt keeps their
 * lines for one width, and painting, hit testing and the accessible interface work from those.
 * Apart from the reset in setText, selection changes go through select, which repaints, notifies
 * assistive tools and emits copyAvailable. Offsets count QString units from the start of the text.
 */
#include "app/widgets/WrappedTextView.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kx57 {

// What assistive technology reads: like the labels it stands for, a static
// text whose name is the text (unless one is given), with the text, the
// selection and the caret through the text interface.
class WrappedTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit WrappedTextAccessible(WrappedTextView* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

    static QAccessibleInterface* factory(const QString& className, QObject* object)
    {
        // For other classes the answer is null, which lets Qt go on to its other factories.
        if (className == QLatin1String(WrappedTextView::staticMetaObject.className()))
            if (auto* view = qobject_cast<WrappedTextView*>(object))
                return new WrappedTextAccessible(view);
        return nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast shifts the pointer to the second base class; a plain this returned as void*
        // would point at the wrong one.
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
    // There is one selection at most, so adding one replaces it.
    void addSelection(int start, int end) override { view()->setSelection(start, end); }
    void removeSelection(int index) override
    {
        // Collapsing onto the caret drops the selection and leaves the caret where it is.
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
        // The start is clamped first, as it is the lower bound for the end. In a text of 5, the
        // range -2 to 9 becomes 0 to 5, and 4 to 2 becomes the empty 4 to 4.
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
        // The offset just past the last character is accepted too, since the caret can stand
        // there.
        if (lines.empty() || offset < 0 || offset > characterCount())
            return {};
        // Finds the first line that starts after the offset; the one before it holds the offset.
        // With lines starting at 0, 10 and 20, offset 10 finds the line at 20 and steps back to
        // the one at 10.
        auto line = std::upper_bound(lines.begin(), lines.end(), offset,
                                     [](int at, const WrappedTextView::Line& l) { return at < l.start; });
        if (line != lines.begin())
            --line;
        const auto index = static_cast<int>(line - lines.begin());
        const double left = v->xAt(*line, offset);
        const int end = line->start + line->length;
        // At the end of a line there is no character to measure, so the rectangle is as wide as a
        // space.
        const double right = offset < end ? v->xAt(*line, offset + 1) : left + v->measures().ascii[u' '];
        // A QRect made from two corners includes the second one, hence the 1 taken off both right
        // and bottom.
        const QRect local(QPoint(static_cast<int>(std::floor(left)), v->lineTop(index)),
                          QPoint(static_cast<int>(std::ceil(right)) - 1, v->lineTop(index) + v->measures().lineHeight - 1));
        return QRect(v->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override { return view()->offsetAt(view()->mapFromGlobal(point)); }

    void scrollToSubstring(int start, int) override
    {
        // Every scrolling area around the view brings the start into sight.
        const QRect rect = characterRect(start);
        // An offset outside the text gives an empty rectangle and scrolls nothing.
        if (rect.isEmpty())
            return;
        for (QWidget* up = view()->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget()) {
                const QPoint at = area->widget()->mapFromGlobal(rect.center());
                // The point is the middle of the line; a vertical margin of one line height brings
                // the whole line into sight.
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
    // The constructor takes nothing but a WrappedTextView, so the cast holds.
    WrappedTextView* view() const { return static_cast<WrappedTextView*>(widget()); }
};

WrappedTextView::WrappedTextView(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs once per process, so the factory is installed by the first view
    // and not again by later ones.
    static const bool accessible = [] {
        QAccessible::installFactory(&WrappedTextAccessible::factory);
        return true;
    }();
    (void)accessible;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The copy and select-all keys reach the view after a click has given it focus; Tab does not
    // stop here.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // Measured when first needed: the font is often set right after this.
}

WrappedTextView::~WrappedTextView() = default;

const TextMeasures& WrappedTextView::measures() const
{
    // Before any setText, an empty text is measured in the current font, so text() and the size
    // hints work on a fresh view.
    if (!measures_)
        measures_ = TextMeasures::of(QString(), font());
    return *measures_;
}

void WrappedTextView::setText(const QString& text)
{
    // Setting the same text again keeps the selection and the wrapped lines.
    if (text.size() == measures().text.size() && text == measures().text)
        return;
    // Both this and the old text must be read before the measures and offsets are replaced below.
    const bool hadSelection = hasSelectedText();
    const QString old = QAccessible::isActive() ? measures().text : QString();
    measures_ = TextMeasures::of(text, font());
    // The kept lines hold offsets into the old text and must go with it.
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
    // The kept lines stay: spacing moves their tops and changes the height, but not where the text
    // breaks.
    extraSpacing_ = extra;
    updateGeometry();
    update();
}

int WrappedTextView::pitch() const
{
    // With a line height of 16 and 3 extra, lines start at 0, 19 and 38.
    return measures().lineHeight + extraSpacing_;
}

const std::vector<WrappedTextView::Line>& WrappedTextView::linesAt(int width) const
{
    // One width is kept at a time. Asking at another width replaces the lines, so don't hold the
    // returned reference across such a call or a change of text or font.
    if (!shown_ || shownWidth_ != width) {
        shown_ = measures().linesAt(width);
        shownWidth_ = width;
    }
    return *shown_;
}

std::vector<WrappedTextView::Line> WrappedTextView::lines(int width) const
{
    // Returns a copy and leaves the lines kept for the current width alone, so a caller can try
    // other widths.
    return *measures().linesAt(width);
}

int WrappedTextView::lineTop(int line) const
{
    return line * pitch();
}

int WrappedTextView::heightForWidth(int width) const
{
    // Remembers the width the layout asked about, which sizeHint then answers with.
    hintWidth_ = width;
    return measures().height(extraSpacing_, width);
}

QSize WrappedTextView::sizeHint() const
{
    // Before a layout has asked at a width, the width the text was last
    // wrapped at (by another view of it, or by what reckoned its height
    // without one): a long text is not wrapped again at a width it will not take.
    int width = hintWidth_;
    if (width <= 0)
        width = measures().lastWrapWidth().value_or(std::max(this->width(), 100));
    return {width, heightForWidth(width)};
}

QSize WrappedTextView::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout make the view as narrow as it likes, since the text
    // wraps.
    return {0, measures().lineHeight};
}

double WrappedTextView::xAt(const Line& line, int offset) const
{
    // Each advance is given the x reached so far, which is why the sum runs from the line's start.
    // An offset past the line's end gives its right edge, one before its start gives 0.
    float x = 0;
    for (int i = line.start; i < offset && i < line.start + line.length; ++i)
        x += measures().advance(i, x);
    return x;
}

int WrappedTextView::offsetAt(QPoint point) const
{
    const std::vector<Line>& shown = linesAt(width());
    // A point above the text means its start; one below the last line, tested further down, means
    // its end. A drag that leaves the view thus selects up to either end.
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
        // The nearer edge of a character wins. With characters 10 wide, x 14 lies left of the
        // second one's middle at 15 and gives offset 1, while x 16 gives offset 2.
        if (point.x() < x + step / 2)
            return i;
        x += step;
    }
    // Right of the last character the offset is the line's end, not the text's.
    return line.start + line.length;
}

std::pair<int, int> WrappedTextView::selection() const
{
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

void WrappedTextView::setSelection(int start, int end)
{
    const int size = static_cast<int>(measures().text.size());
    // Start becomes the anchor and end the caret, in the order given: 8 and 3 select 3 to 8 with
    // the caret at 3.
    select(std::clamp(start, 0, size), std::clamp(end, 0, size));
}

// Takes the offsets unchecked; callers pass values already within the text.
void WrappedTextView::select(int anchor, int caret)
{
    // A drag that stays on the same offset causes no repaint and no events.
    if (anchor == anchor_ && caret == caret_)
        return;
    const bool had = hasSelectedText();
    anchor_ = anchor;
    caret_ = caret;
    update();
    if (QAccessible::isActive()) {
        const auto [start, end] = selection();
        // An empty selection is reported as a caret move, since there is no range to announce.
        if (start == end) {
            QAccessibleTextCursorEvent moved(this, caret_);
            QAccessible::updateAccessibility(&moved);
        } else {
            QAccessibleTextSelectionEvent selected(this, start, end);
            selected.setCursorPosition(caret_);
            QAccessible::updateAccessibility(&selected);
        }
    }
    // Emitted only when the selection turns from empty to not empty or back, not each time it
    // grows.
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
    // Copying with nothing selected leaves the clipboard as it was.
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
            // Each piece starts at its measured x, so the drawn text stays in step with the
            // selection band and the hit testing.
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
        // A selection starting right at the line's end is let in, so the break itself shows as a
        // band one space wide; one ending at the line's start is not.
        if (selStart < selEnd && selStart <= end && selEnd > line.start) {
            const double left = xAt(line, std::max(selStart, line.start));
            double right = xAt(line, std::min(selEnd, end));
            if (selEnd > end)
                right += measures().ascii[u' ']; // the line break is selected too
            const QRectF band(left, top, right - left, measures().lineHeight);
            painter.save();
            // The whole line is drawn again in the highlighted colour but clipped to the band, so
            // the glyphs stay exactly where the first pass put them.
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
    // Shift keeps the anchor and moves the caret: with the anchor at 5, a Shift-click at 12
    // selects 5 to 12.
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
    // Where the platform has a separate mouse selection, as X11 does, the text goes there on
    // release for middle-click pasting; the ordinary clipboard is not touched.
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
    // The last paragraph starting at or before the offset, found as characterRect finds its line.
    auto paragraph = std::upper_bound(paragraphs.begin(), paragraphs.end(), at,
                                      [](int offset, const TextMeasures::Paragraph& p) { return offset < p.start; });
    if (paragraph == paragraphs.begin())
        return;
    --paragraph;
    // The finder works on the paragraph alone, so its positions count from the paragraph's start
    // and have it added again below.
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text.constData() + paragraph->start, paragraph->length);
    words.setPosition(at - paragraph->start);
    const qsizetype start = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    // Looking for the start may have moved the finder, so it goes back before looking for the end.
    // In "one two" at offset 5 the start is 4, and from 5 the next boundary is 7.
    words.setPosition(at - paragraph->start);
    const qsizetype end = words.toNextBoundary();
    // At the paragraph's end there is no next boundary, and the selection stays as it is.
    if (start < 0 || end < 0)
        return;
    select(paragraph->start + static_cast<int>(start), paragraph->start + static_cast<int>(end));
    // Moving the mouse with the button still down must not shrink the selected word.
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
        // The base class ignores other keys, which lets them travel on to the parent.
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
    // Blocks until the menu closes, so the menu can live on the stack; Copy is enabled by the
    // selection at opening.
    menu.exec(event->globalPos());
}

void WrappedTextView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Without measures there is nothing to redo, as the first use takes the font of that moment.
    // An equal key means the measures already fit this font.
    if (event->type() == QEvent::FontChange && measures_ && measures_->fontKey != font().key()) {
        // The text is carried over unchanged, so the anchor and caret stay valid; only the
        // wrapping has to be done again.
        measures_ = TextMeasures::of(measures_->text, font());
        shown_.reset();
        shownWidth_ = -1;
        updateGeometry();
        update();
    }
}

} // namespace kx57
