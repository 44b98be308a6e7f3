/*
 * Draws the calculator's screen: a status bar, a hairline and the text pages, while child widgets
 * cover the page area for graph, programs and program. A model change reaches follow(), which
 * weighs a fresh snapshot from look() against the last one before it repaints. pageItems()
 * rebuilds the page's texts from the model on each call, and painting, clicks and the wheel all
 * work from that list, so a click hits what is drawn. Layout is in unscaled units: painting
 * multiplies by scale_, and mouse positions are divided by it.
 */
#include "app/face/LCDView.h"

#include "app/face/BasicLCDView.h"
#include "app/face/BasicLibraryLCDView.h"
#include "app/face/LCDColumn.h"
#include "app/face/PlotCanvas.h"
#include "app/model/AppModel.h"
#include "app/paint/PoolThreadFill.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"
#include "core/engine/NumberFormatter57.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kx57 {

namespace {

constexpr double rowSpacing = 8; // the toolkit's default spacing in rows

QString q(const std::string& text) { return QString::fromStdString(text); }
QString number(double value) { return q(NumberFormatter57::string(value)); }

// Both statusHeight() and paintEvent() use this font, so the page's top moves along when it
// changes.
QFont statusFont() { return Fonts::mono(9, QFont::Bold); }

// The three pages named here are the ones screen() gives a child widget. The two lists must agree,
// or a page is drawn twice or stays blank.
bool drawnHere(LCDPage page) { return page != LCDPage::graph && page != LCDPage::programs && page != LCDPage::program; }

} // namespace

LCDView::LCDView(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model)
{
    // The three children have this widget as their Qt parent, which deletes them.
    plot_ = new PlotCanvas(model, true, this);
    library_ = new BasicLibraryLCDView(model, this);
    program_ = new BasicLCDView(model, this);
    // Taken before the connection is made, so the first change is compared with the state the view
    // started in.
    shown_ = look();
    connect(&model, &AppModel::changed, this, &LCDView::follow);
    sync();
}

// Gathers what the current page and the status bar show, and leaves out data of other pages, so
// that a change there need not repaint. A value newly drawn by pageItems() or statusTexts() has to
// be added here too, or its changes may stay unseen.
LCDView::Look LCDView::look() const
{
    Look look;
    if (!model_)
        return look;
    const AppModel& model = *model_;
    look.poweredOn = model.poweredOn();
    look.page = model.page();
    look.angleMode = model.angleMode();
    look.second = model.second();
    look.alpha = model.alpha();
    look.paused = look.page == LCDPage::program && model.basicStatus().kind() == TIBasicStatus::Kind::paused;
    const auto& functions = model.functions();
    switch (look.page) {
    case LCDPage::home: {
        const auto& history = model.history();
        // The same two entries homePage() draws: of five, those at 3 and 4. The size test comes
        // first because the subtraction is unsigned and would wrap around with fewer than two.
        for (std::size_t i = history.size() >= 2 ? history.size() - 2 : 0; i < history.size(); ++i)
            look.recent.emplace_back(history[i].expression, history[i].result);
        look.expression = model.expression();
        look.error = model.error();
        break;
    }
    case LCDPage::functions:
        for (std::size_t i = 0; i < std::min<std::size_t>(5, functions.size()); ++i)
            look.functions.push_back(functions[i].expression);
        break;
    case LCDPage::window: look.window = model.window(); break;
    case LCDPage::table:
        // The table has a column for the first function alone, but its values can depend on
        // variables, so those are part of the snapshot too.
        if (!functions.empty())
            look.functions.push_back(functions.front().expression);
        look.variables = model.variables();
        break;
    case LCDPage::variables: look.variables = model.variables(); break;
    // Mode needs no more than angleMode, taken above, and the math and statistics pages are fixed
    // text.
    default: break;
    }
    return look;
}

void LCDView::follow(ChangeSet changes)
{
    if (!model_ || !changes.hasAny({Part::calculator, Part::graph, Part::runner}))
        return;
    Look now = look();
    // Both flags are worked out before remember(), since `now` is moved from there and shown_ is
    // handed over. An empty shown_ counts as a page change, which also keeps the next line from
    // dereferencing it.
    const bool pageChanged = !shown_ || shown_->page != now.page;
    const bool screenChanged = pageChanged || shown_->poweredOn != now.poweredOn;
    if (!Styling::remember(shown_, std::optional<Look>(std::move(now))))
        return;
    // A newly opened page starts at its top; other changes, such as a new variable value, leave
    // the list where the user scrolled it.
    if (pageChanged)
        scroll_ = 0;
    // Which child is visible depends on the page and the power alone, so other changes need only
    // the repaint.
    if (screenChanged)
        sync();
    update();
}

void LCDView::setScale(qreal scale)
{
    // Zero, negative and NaN scales become 1, because pageRect(), itemAt() and wheelEvent() divide
    // by scale_.
    scale_ = scale > 0 ? scale : 1;
    plot_->setScale(scale_);
    library_->setScale(scale_);
    program_->setScale(scale_);
    sync();
    update();
}

void LCDView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sync();
}

double LCDView::statusHeight() const { return LCDText::lineHeight(statusFont()); }

// The area below the status bar, in unscaled units: a widget 300 pixels wide at scale 1.5 counts
// as 200. The 6 + 1 + 6 are the gap, the hairline and the gap after it, and must match where
// paintEvent() draws the hairline. A widget too small for the padding gives an empty area, not a
// negative one.
QRectF LCDView::pageRect() const
{
    const double w = width() / scale_;
    const double h = height() / scale_;
    const double top = padding + statusHeight() + 6 + 1 + 6;
    return QRectF(padding, top, std::max(0.0, w - 2 * padding), std::max(0.0, h - padding - top));
}

// The child that covers the page area, or null when the model is gone, the power is off or the
// page is drawn as text; sync() then hides all three.
QWidget* LCDView::screen() const
{
    if (!model_ || !model_->poweredOn())
        return nullptr;
    switch (model_->page()) {
    case LCDPage::graph: return plot_;
    case LCDPage::programs: return library_;
    case LCDPage::program: return program_;
    default: return nullptr;
    }
}

// Has to run after each change of size, scale, page or power. Children live in widget pixels, so
// the page rectangle is scaled back up: a left edge of 8 at scale 1.5 becomes 12.
void LCDView::sync()
{
    QWidget* shown = screen();
    const QRectF page = pageRect();
    const QRect geometry(qRound(page.x() * scale_), qRound(page.y() * scale_), qRound(page.width() * scale_),
                         qRound(page.height() * scale_));
    for (QWidget* child : {static_cast<QWidget*>(plot_), static_cast<QWidget*>(library_), static_cast<QWidget*>(program_)}) {
        if (child == shown) {
            child->setGeometry(geometry);
            child->show();
        } else {
            child->hide();
        }
    }
}

// The order matters: paintEvent() draws the last text at the right and the ones before it from the
// left, so the page's name has to stay last.
QStringList LCDView::statusTexts() const
{
    if (!model_ || !model_->poweredOn())
        return {};
    QStringList texts;
    texts << (model_->angleMode() == AngleMode::radians ? QStringLiteral("RAD") : QStringLiteral("DEG"));
    if (model_->second())
        texts << QStringLiteral("2nd");
    if (model_->alpha())
        texts << QStringLiteral("A");
    if (model_->page() == LCDPage::program && model_->basicStatus().kind() == TIBasicStatus::Kind::paused)
        texts << QStringLiteral("PAUSE");
    if (model_->page() == LCDPage::home)
        texts << QStringLiteral("NORMAL  FLOAT");
    else
        texts << q(std::string(rawValue(model_->page()))).toUpper();
    return texts;
}

// The button is built at the origin, and pageItems() moves it into place once it knows the row.
LCDText LCDView::modeButton(const QString& title, AngleMode mode, const QFont& font) const
{
    LCDText button;
    button.text = title;
    button.lines = {title};
    button.font = font;
    button.margin = 4;
    // The 8 is the margin on both sides and the 1 is slack: a title 50 wide gives a button 59
    // wide.
    const double width = QFontMetricsF(font).horizontalAdvance(title) + 8 + 1;
    button.rect = QRectF(0, 0, width, LCDText::lineHeight(font) + 8);
    if (model_ && model_->angleMode() == mode)
        button.background = Palette::withOpacity(Palette::lcdInk(), 0.16);
    // The action may be called after the model is destroyed, so it holds a QPointer, which turns
    // null then, and not `this` or a plain pointer.
    QPointer<AppModel> model = model_;
    button.action = [model, mode] {
        if (!model)
            return;
        model->setAngleMode(mode);
        model->save();
    };
    return button;
}

// Lays out the history from the top and the entry from the bottom, independently of each other. It
// uses model_ unchecked: pageItems() has tested it before calling.
std::vector<LCDText> LCDView::homePage(const QRectF& area) const
{
    std::vector<LCDText> items;
    LCDColumn column(items, area.left(), area.top(), area.width(), 7);
    const auto& history = model_->history();
    if (history.empty()) {
        column.skip(3);
        column.add(QStringLiteral("Ready when you are."), Fonts::mono(13, QFont::Medium));
        column.add(QStringLiteral("A familiar place to think."), Fonts::mono(10)).opacity = 0.6;
    } else {
        const std::size_t first = history.size() >= 2 ? history.size() - 2 : 0;
        for (std::size_t i = first; i < history.size(); ++i) {
            const QFont font = Fonts::mono(15, QFont::Medium);
            // Two lines and the 2 pixels the inner column puts between them: a line height of 18
            // reserves 38. Change the two spacings together.
            const double top = column.beginRow(2 * LCDText::lineHeight(font) + 2);
            std::vector<LCDText> entry;
            LCDColumn inner(entry, area.left(), top, area.width(), 2);
            inner.add(q(history[i].expression), font);
            inner.add(q(history[i].result), font, 1, true).alignment = Qt::AlignRight;
            for (LCDText& text : entry)
                items.push_back(std::move(text));
        }
    }

    // From the bottom up: the entry line, and the error line above it.
    std::vector<LCDText> bottom;
    const QFont entryFont = Fonts::mono(18, QFont::Medium);
    const QString cursor = QStringLiteral("▌");
    const double cursorWidth = QFontMetricsF(entryFont).horizontalAdvance(cursor);
    LCDText entry;
    entry.text = q(model_->expression());
    entry.font = entryFont;
    // Room for the cursor is taken off before wrapping, and at least 1 remains in a very narrow
    // view.
    const double entryWidth = std::max(1.0, area.width() - cursorWidth - 1);
    // A limit of 0 means unlimited: wrap() would otherwise elide the end, which is the part the
    // user needs to see.
    entry.lines = LCDText::wrap(entry.text, entryFont, entryWidth, 0);
    if (entry.lines.size() > entryLines) {
        // The end is where the user types: show the last two lines, and mark
        // the start that no longer fits.
        entry.lines = entry.lines.mid(entry.lines.size() - entryLines);
        // The ellipsis is put in front by hand, because a wrapped line fits already and
        // elidedText() alone would leave it unmarked. ElideLeft then cuts more from the start if
        // the ellipsis made the line too wide.
        entry.lines.front() =
            QFontMetricsF(entryFont).elidedText(QStringLiteral("…") + entry.lines.front(), Qt::ElideLeft, entryWidth);
    }
    // The caret needs a last line to stand on. An empty expression wraps to one empty line, which
    // puts it at the left edge.
    if (entry.lines.isEmpty())
        entry.lines = {QString()};
    double widest = 0;
    for (const QString& line : entry.lines)
        widest = std::max(widest, QFontMetricsF(entryFont).horizontalAdvance(line));
    const double entryHeight = entry.lines.size() * LCDText::lineHeight(entryFont);
    // Anchored to the bottom, so a second line pushes the first one up: two lines of 22 start 44
    // above the area's bottom.
    entry.rect = QRectF(area.left(), area.bottom() - entryHeight, widest + 1, entryHeight);
    LCDText caret;
    caret.text = cursor;
    caret.lines = {cursor};
    caret.font = entryFont;
    caret.opacity = 0.8;
    // Right after the last character, on the line where the text ends; the
    // lines are wrapped narrow enough that it always fits there.
    const double lastWidth = QFontMetricsF(entryFont).horizontalAdvance(entry.lines.back());
    caret.rect = QRectF(area.left() + lastWidth + 2, entry.rect.bottom() - LCDText::lineHeight(entryFont),
                        cursorWidth + 1, LCDText::lineHeight(entryFont));

    if (const auto& error = model_->error()) {
        const QFont errorFont = Fonts::mono(11, QFont::DemiBold);
        LCDText line;
        line.text = q(*error);
        line.font = errorFont;
        line.lines = LCDText::wrap(line.text, errorFont, area.width(), 3);
        const double height = line.lines.size() * LCDText::lineHeight(errorFont);
        // The message grows upwards from 7 above the entry: two lines of 14 start 35 above the
        // entry's top.
        line.rect = QRectF(area.left(), entry.rect.top() - 7 - height, area.width(), height);
        items.push_back(std::move(line));
    }
    items.push_back(std::move(entry));
    items.push_back(std::move(caret));
    return items;
}

std::vector<LCDText> LCDView::variablesPage(const QRectF& area) const
{
    std::vector<LCDText> items;
    // The scroll offset goes into the rows' positions, so painting and hit-testing need no
    // correction of their own. The 6 taken off the width keeps the names clear of the scroll bar,
    // which is 3 wide at the right edge.
    LCDColumn column(items, area.left(), area.top() - scroll_, area.width() - 6, 6);
    QPointer<AppModel> model = model_;
    // The table is sorted by code points already (UTF-8 order is code-point order).
    for (const auto& [name, value] : model_->variables()) {
        LCDText& row = column.add(q(name) + QStringLiteral("=") + number(value), Fonts::mono(12));
        // Copied for the action, which outlives the loop's reference to the name. A click inserts
        // the name, not the value.
        const std::string inserted = name;
        row.action = [model, inserted] {
            if (model)
                model->insert(inserted);
        };
    }
    return items;
}

// Adding the scroll offset back makes the height independent of the position: with the area's top
// at 30, scrolled by 50, a last row ending at 180 gives 180 - (30 - 50) = 200.
double LCDView::variablesContentHeight(const std::vector<LCDText>& items, const QRectF& area) const
{
    if (items.empty())
        return 0;
    return items.back().rect.bottom() - (area.top() - scroll_);
}

// The same model state and size give the same items in the same order, which lets a press and its
// release be matched by index. Off, or on a page with its own child, the list is empty.
std::vector<LCDText> LCDView::pageItems() const
{
    std::vector<LCDText> items;
    if (!model_ || !model_->poweredOn() || !drawnHere(model_->page()))
        return items;
    const QRectF area = pageRect();
    QPointer<AppModel> model = model_;
    // Makes a click action with its own copy of the text, so nothing refers to the caller's string
    // later.
    auto insertAction = [model](std::string text) {
        return [model, text] {
            if (model)
                model->insert(text);
        };
    };

    switch (model_->page()) {
    case LCDPage::home: return homePage(area);
    case LCDPage::functions: {
        LCDColumn column(items, area.left(), area.top(), area.width(), 8);
        const auto& functions = model_->functions();
        for (std::size_t i = 0; i < std::min<std::size_t>(5, functions.size()); ++i)
            column.add(QStringLiteral("Y%1=").arg(i + 1) + q(functions[i].expression), Fonts::mono(14, QFont::Medium));
        column.add(QStringLiteral("Edit in the Graph studio →"), Fonts::mono(10)).opacity = 0.65;
        break;
    }
    case LCDPage::window: {
        LCDColumn column(items, area.left(), area.top(), area.width(), 8);
        const GraphWindow& window = model_->window();
        const QFont font = Fonts::mono(12, QFont::Medium);
        column.add(QStringLiteral("Xmin=") + number(window.xMin) + QStringLiteral("  Xmax=") + number(window.xMax), font);
        column.add(QStringLiteral("Ymin=") + number(window.yMin) + QStringLiteral("  Ymax=") + number(window.yMax), font);
        column.add(QStringLiteral("Edit bounds in Graph studio →"), Fonts::mono(10)).opacity = 0.65;
        break;
    }
    case LCDPage::table: {
        LCDColumn column(items, area.left(), area.top(), area.width(), 5);
        const QFont font = Fonts::mono(13);
        column.add(QStringLiteral("  X             Y1"), font);
        const auto& functions = model_->functions();
        for (int x = -2; x <= 2; ++x) {
            // The dash stays when there is no function, or when graphValue() has no result at this
            // x.
            QString value = QStringLiteral("—");
            if (!functions.empty())
                if (const auto y = model_->graphValue(functions.front(), double(x)))
                    value = number(*y);
            const double top = column.beginRow(LCDText::lineHeight(font));
            std::vector<LCDText> row;
            LCDColumn left(row, area.left(), top, area.width(), 0);
            left.add(QString::number(x), font);
            // A second column at the same top lays the value over the same row; its full-width
            // rectangle is what lets it align right.
            LCDColumn right(row, area.left(), top, area.width(), 0);
            right.add(value, font, 1, true).alignment = Qt::AlignRight;
            for (LCDText& text : row)
                items.push_back(std::move(text));
        }
        break;
    }
    case LCDPage::mode: {
        LCDColumn column(items, area.left(), area.top(), area.width(), 12);
        const QFont font = Fonts::mono(13, QFont::Bold);
        column.add(QStringLiteral("NORMAL   SCI   ENG"), font).opacity = 0.6;
        LCDText radian = modeButton(QStringLiteral("RADIAN"), AngleMode::radians, font);
        LCDText degree = modeButton(QStringLiteral("DEGREE"), AngleMode::degrees, font);
        const double top = column.beginRow(radian.rect.height());
        radian.rect.moveTopLeft(QPointF(area.left(), top));
        // Reads RADIAN's rectangle after its move; before it, DEGREE would be placed as if RADIAN
        // still stood at the origin.
        degree.rect.moveTopLeft(QPointF(radian.rect.right() + rowSpacing, top));
        items.push_back(std::move(radian));
        items.push_back(std::move(degree));
        // The limit of 0 sends the text through wrap(), which splits it at the line break; the
        // default of 1 would treat it as a single line.
        column.add(QStringLiteral("Press ENTER or arrows\nto change angle mode."), Fonts::mono(11), 0).opacity = 0.7;
        break;
    }
    case LCDPage::math: {
        LCDColumn column(items, area.left(), area.top(), area.width(), 6);
        column.add(QStringLiteral("MATH   NUM"), Fonts::mono(13, QFont::Bold));
        for (const char* item : {"abs(", "sqrt(", "!", "round(", "floor("})
            column.add(QString::fromUtf8(item), Fonts::mono(13)).action = insertAction(item);
        break;
    }
    case LCDPage::statistics: {
        LCDColumn column(items, area.left(), area.top(), area.width(), 8);
        column.add(QStringLiteral("STAT  EDIT  CALC"), Fonts::mono(13, QFont::Bold));
        column.add(QStringLiteral("L1 → x values\nL2 → y values\n\nOpen Data studio →"), Fonts::mono(13), 0);
        break;
    }
    case LCDPage::variables: return variablesPage(area);
    // Not reached, since drawnHere() has already sent these pages back with an empty list.
    case LCDPage::graph:
    case LCDPage::programs:
    case LCDPage::program: break;
    }
    return items;
}

// Gives the texts as they were before wrapping and eliding, so a long expression appears whole
// even where the screen shows only its end.
QStringList LCDView::pageTexts() const
{
    QStringList texts;
    for (const LCDText& item : pageItems())
        texts << item.text;
    return texts;
}

void LCDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double w = width() / scale_;
    const double h = height() / scale_;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
    // The screen and its grain stay the same from frame to frame.
    background_.paint(painter, *this, scale_, 0, [&](QPainter& screen) {
        // The fill reads w, h and shape of this call by reference, so it has to be finished before
        // paintEvent() returns. It gets a painter of its own, hence the separate scale and clip.
        fillOnPoolThread(screen, *this, [&](QPainter& grain) {
            grain.setRenderHint(QPainter::Antialiasing, true);
            grain.scale(scale_, scale_);
            grain.setClipPath(shape);
            grain.fillRect(QRectF(0, 0, w, h), Palette::lcd());
            grain.setRenderHint(QPainter::Antialiasing, false);
            grain.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.025f), 0.5));
            for (double x = 0; x < w; x += 3)
                grain.drawLine(QPointF(x, 0), QPointF(x, h));
        });
    });
    // From here on the painter works in unscaled units, the ones pageRect() and the items use. The
    // background came before this because it was handed scale_ itself.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale_, scale_);
    painter.setClipPath(shape);

    if (!model_ || !model_->poweredOn())
        return;

    // Status bar.
    const QFont font = statusFont();
    const QFontMetricsF metrics(font);
    const QStringList status = statusTexts();
    const double barTop = padding;
    const double barHeight = statusHeight();
    painter.setFont(font);
    painter.setPen(Palette::lcdInk());
    double x = padding;
    // Stops before the last text: of RAD, 2nd and HISTORY-like page name, the first two run from
    // the left and the last waits for the right side.
    for (int i = 0; i + 1 < status.size(); ++i) {
        painter.drawText(QRectF(x, barTop, metrics.horizontalAdvance(status[i]) + 1, barHeight), Qt::AlignVCenter,
                         status[i]);
        x += metrics.horizontalAdvance(status[i]) + rowSpacing;
    }
    const QSizeF battery = Symbols::size("battery.100percent", 9);
    // The right side is placed from the edge inwards: the battery first, then the last status text
    // to its left.
    const double batteryLeft = w - padding - battery.width();
    Symbols::paint(painter, "battery.100percent",
                   QRectF(batteryLeft, barTop + (barHeight - battery.height()) / 2, battery.width(), battery.height()),
                   Palette::lcdInk());
    const QString right = status.isEmpty() ? QString() : status.back();
    const double rightWidth = metrics.horizontalAdvance(right);
    painter.drawText(QRectF(batteryLeft - rowSpacing - rightWidth - 1, barTop, rightWidth + 1, barHeight),
                     Qt::AlignVCenter | Qt::AlignRight, right);

    // Hairline.
    painter.fillRect(QRectF(padding, barTop + barHeight + 6, w - 2 * padding, 1),
                     Palette::withOpacity(Palette::lcdInk(), 0.25));

    // Page.
    const QRectF area = pageRect();
    // Intersecting keeps the rounded corners clipped as well, and cuts off rows scrolled partly or
    // fully out of the page.
    painter.setClipRect(area, Qt::IntersectClip);
    const std::vector<LCDText> items = pageItems();
    for (const LCDText& item : items)
        item.paint(painter, Palette::lcdInk());
    if (model_->page() == LCDPage::variables) {
        const double content = variablesContentHeight(items, area);
        if (content > area.height() && content > 0) {
            // The bar's share of the height is the visible share of the content: 100 visible of
            // 400 gives 25, and never less than 12.
            const double length = std::max(12.0, area.height() * area.height() / content);
            // Scrolled 150 of a possible 300, that bar starts 37.5 below the area's top, halfway
            // along its free 75. The test above keeps the divisor greater than zero.
            const double top = area.top() + (area.height() - length) * (scroll_ / (content - area.height()));
            QPainterPath bar;
            bar.addRoundedRect(QRectF(area.right() - 3, top, 3, length), 1.5, 1.5);
            painter.fillPath(bar, Palette::withOpacity(Palette::lcdInk(), 0.45));
        }
    }
}

// Index in pageItems() of the first clickable item under the point, or -1. The page test comes
// first because scrolled-out rows keep rectangles beyond the page and would otherwise take clicks
// on the status bar.
int LCDView::itemAt(const QPointF& point) const
{
    const QPointF at = point / scale_;
    if (!pageRect().contains(at))
        return -1;
    const std::vector<LCDText> items = pageItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].action && items[i].rect.contains(at))
            return int(i);
    return -1;
}

void LCDView::mousePressEvent(QMouseEvent* event)
{
    // A press only notes the item; its action waits for the release, so sliding off before letting
    // go cancels the click.
    pressed_ = event->button() == Qt::LeftButton ? itemAt(event->position()) : -1;
    if (pressed_ < 0)
        QWidget::mousePressEvent(event); // the face ends text editing
}

void LCDView::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = pressed_;
    // Cleared before the test, so a cancelled click leaves nothing behind for the next release.
    pressed_ = -1;
    if (pressed < 0 || itemAt(event->position()) != pressed)
        return QWidget::mouseReleaseEvent(event);
    // The list is built anew, as the model may have changed since the press. It also keeps the
    // running action alive when that action changes the page.
    const std::vector<LCDText> items = pageItems();
    if (pressed < int(items.size()) && items[std::size_t(pressed)].action)
        items[std::size_t(pressed)].action();
}

void LCDView::wheelEvent(QWheelEvent* event)
{
    if (!model_ || !model_->poweredOn() || model_->page() != LCDPage::variables)
        return QWidget::wheelEvent(event);
    const QRectF area = pageRect();
    const double content = variablesContentHeight(pageItems(), area);
    // The scroll range: content of 200 in an area of 150 can move by 50, and content that fits
    // cannot move at all.
    const double limit = std::max(0.0, content - area.height());
    const QPoint pixels = event->pixelDelta();
    // Touchpads report pixels, which are scaled down to layout units; a plain wheel reports 120
    // per notch, worth 20 units here. Turning towards the user gives -20, and subtracting that
    // moves the list down by 20.
    const double delta = !pixels.isNull() ? pixels.y() / scale_ : event->angleDelta().y() / 120.0 * 20;
    scroll_ = std::clamp(scroll_ - delta, 0.0, limit);
    update();
    event->accept();
}

} // namespace kx57
