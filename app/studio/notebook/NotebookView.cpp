/*
 * Lays out the Python tab as a toolbar, a scrolled list of cell cards and a foldable variable
 * inspector, and keeps them in step with the model. A model change enters at refresh, which
 * matches the slots to the model's cells by id, measures those whose texts changed and then places
 * the cards. A slot knows its height without having a card, so the whole list can be laid out
 * while placeCells builds cards near the viewport and releases those far from it. Scrolling and
 * viewport resizes lead straight to placeCells, which relies on the cached heights and tops being
 * marked stale beforehand.
 */
#include "app/studio/notebook/NotebookView.h"

#include "app/model/AppModel.h"
#include "app/studio/notebook/InspectorRows.h"
#include "app/studio/notebook/NotebookCellView.h"
#include "app/studio/notebook/NotebookExamples.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"
#include "app/widgets/InspectorPanel.h"
#include "app/widgets/PlaceItem.h"
#include "app/widgets/RoundedCard.h"
#include "app/widgets/RowButton.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StudioButtonStyle.h"
#include "app/widgets/TwoLineText.h"
#include "app/widgets/WrappedTextView.h"
#include "bridge/PythonSession.h"
#include "core/engine/NumberFormatter57.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>

namespace kx57 {

namespace {

const QColor hintBackground(236, 237, 228);

QLabel* symbolLabel(const char* name, double size, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Symbols::pixmap(name, size, colour));
    return label;
}

// A name or type in its frame: it wraps onto further lines, inside a word
// too (names hold no blanks), so that none is cut.
WrappedTextView* columnText(const std::string& text, const QFont& font, const QColor& colour, int width,
                            QWidget* parent)
{
    auto* view = new WrappedTextView(parent);
    view->setFont(font);
    view->setText(QString::fromStdString(text));
    view->setFixedWidth(width);
    view->setFocusPolicy(Qt::NoFocus);
    // Together with the missing focus policy this makes the view a plain label: clicks and wheel
    // turns go to the widget below it.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    Styling::setTextColour(view, colour);
    return view;
}

} // namespace

// The order matters at the end: refresh touches the intro, the place item, the scroll area and the
// inspector's labels, so it runs once all of them exist.
NotebookView::NotebookView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeToolbar());

    // The cell list.
    scroll_ = new QScrollArea(this);
    // The content takes the viewport's width, and with it the cards do; their heights follow from
    // that width, so the list scrolls only up and down.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll_);
    cellsLayout_ = new QVBoxLayout(content);
    cellsLayout_->setContentsMargins(25, 0, 25, 25);
    cellsLayout_->setSpacing(20);

    intro_ = new QWidget(content);
    auto* intro = new QVBoxLayout(intro_);
    intro->setContentsMargins(0, 0, 0, 1);
    intro->setSpacing(7);
    intro->addWidget(Styling::label(QStringLiteral("Small keys. Big possibilities."), Fonts::serif(22, QFont::Medium),
                               Palette::ink(), intro_));
    intro->addWidget(Styling::label(QStringLiteral("Bring your calculations into Python. Follow an idea further."),
                               Fonts::system(12), Palette::muted(), intro_));
    cellsLayout_->addWidget(intro_);

    // The cards are children of the scrolled content but not items of its layout. This one item
    // stands in for all of them: it reports the height the whole list needs at a width, and its
    // callback sets the cards inside the area it was given.
    cellsPlace_ = new PlaceItem([this](int width) { return cellsHeight(width); }, [this] { placeCells(); });
    cellsLayout_->addItem(cellsPlace_);

    addCell_ = StudioButtonStyle::button(QStringLiteral("Add a cell"), false, content, "plus");
    connect(addCell_, &QAbstractButton::clicked, this, [this] { model_.addCell(); });
    cellsLayout_->addWidget(addCell_, 0, Qt::AlignLeft);

    auto* hint = new RoundedCard(hintBackground, 9, content);
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(15, 15, 15, 15);
    hintRow->setSpacing(10);
    hintRow->addWidget(symbolLabel("arrow.left.arrow.right", 13, Palette::orange(), hint), 0, Qt::AlignTop);
    auto* hintTexts = new QVBoxLayout;
    hintTexts->setSpacing(5);
    hintTexts->addWidget(Styling::label(QStringLiteral("Two instruments. One workspace."),
                                   Fonts::system(12, QFont::Medium), Palette::ink(), hint));
    auto* hintText = new WrappedTextView(hint);
    hintText->setObjectName(QStringLiteral("bridgeHint"));
    hintText->setFont(Fonts::system(11));
    hintText->setLineSpacing(3);
    // A hint, not a text to select.
    hintText->setAttribute(Qt::WA_TransparentForMouseEvents);
    hintText->setFocusPolicy(Qt::NoFocus);
    Styling::setTextColour(hintText, Palette::muted());
    hintText->setText(QStringLiteral("Read keypad variables with calc['Ans']. Send a scalar back with "
                                     "send_to_calculator('A', value)."));
    hintTexts->addWidget(hintText);
    hintRow->addLayout(hintTexts, 1);
    cellsLayout_->addWidget(hint);
    // Takes up the spare height when the notebook is shorter than the viewport, so that the parts
    // above are not spread apart.
    cellsLayout_->addStretch(1);
    scroll_->setWidget(content);
    stack->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &NotebookView::placeCells);
    // A viewport that grows or shrinks changes which cells are in sight without moving the scroll
    // bar, so the signal above would miss it; eventFilter catches it.
    scroll_->viewport()->installEventFilter(this);

    stack->addWidget(makeInspector());

    connect(&model_, &AppModel::changed, this, &NotebookView::refresh);
    // Only selections made while this view is on screen scroll it, and only
    // when the selected cell is another one than before.
    selection_ = model_.selectedCell();
    connect(&model_, &AppModel::selectedCellChanged, this, [this] {
        if (model_.selectedCell() == selection_)
            return;
        selection_ = model_.selectedCell();
        // Put off to the next turn of the event loop, when the model's call has returned and a
        // cell just added can have its slot. With this view as context, nothing runs if the view
        // is gone by then.
        QTimer::singleShot(0, this, &NotebookView::scrollToSelection);
    });
    refresh();
}

QWidget* NotebookView::makeToolbar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(25, 15, 25, 15);
    row->setSpacing(7);
    row->addWidget(symbolLabel("doc.text", 13, Palette::muted(), bar));
    row->addWidget(Styling::label(QStringLiteral("Explorations"), Fonts::system(12, QFont::Medium), Palette::ink(), bar));
    row->addStretch(1);

    examples_ = new QToolButton(bar);
    examples_->setText(QStringLiteral("Examples"));
    examples_->setIcon(Symbols::icon("sparkle", 11, Palette::ink()));
    examples_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    examples_->setFont(Fonts::system(11));
    examples_->setAutoRaise(true);
    examples_->setPopupMode(QToolButton::InstantPopup);
    examples_->setCursor(Qt::PointingHandCursor);
    Styling::setInlineMenuArrow(examples_, Palette::ink());
    Styling::takeNoFocusFromClicks(examples_);
    auto* menu = new QMenu(examples_);
    for (const NotebookExample& example : notebookExamples()) {
        // The action's handler captures this copy, so it owns its text and does not lean on the
        // loop variable.
        const std::string source = example.source;
        connect(menu->addAction(example.title), &QAction::triggered, this,
                [this, source] { model_.addExample(source); });
    }
    examples_->setMenu(menu);
    row->addWidget(examples_);

    auto iconButton = [bar, row](const char* symbol, const QString& help) {
        QPushButton* button = StudioButtonStyle::button(QString(), false, bar, symbol);
        button->setToolTip(help);
        row->addWidget(button);
        return button;
    };
    open_ = iconButton("folder", QStringLiteral("Open notebook"));
    save_ = iconButton("square.and.arrow.up", QStringLiteral("Save notebook"));
    reset_ = iconButton("arrow.counterclockwise", QStringLiteral("Reset Python kernel"));
    connect(open_, &QAbstractButton::clicked, this, [this] { model_.importNotebook(); });
    connect(save_, &QAbstractButton::clicked, this, [this] { model_.exportNotebook(); });
    connect(reset_, &QAbstractButton::clicked, this, &NotebookView::resetKernel);
    return bar;
}

QWidget* NotebookView::makeInspector()
{
    auto* panel = new InspectorPanel(this);
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new RowButton(panel);
    header->setCursor(Qt::PointingHandCursor);
    Styling::takeNoFocusFromClicks(header);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(25, 13, 25, 13);
    chevron_ = new QLabel(header);
    headerRow->addWidget(chevron_);
    headerRow->addWidget(new SectionEyebrow(QStringLiteral("Variable inspector"), header));
    headerRow->addStretch(1);
    count_ = Styling::label(QString(), Fonts::system(10), Palette::muted(), header);
    headerRow->addWidget(count_);
    // The chevron, title and count lie on top of the header button and would take its clicks. The
    // search runs after they have all been added, since it finds only the children present now.
    for (QWidget* child : header->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The flag is the only state of the fold; refreshInspector derives the chevron and the visible
    // body from it.
    connect(header, &QAbstractButton::clicked, this, [this] {
        showVariables_ = !showVariables_;
        refreshInspector();
    });
    inspectorHeader_ = header;
    stack->addWidget(header);

    emptyBody_ = new QWidget(panel);
    auto* emptyRow = new QHBoxLayout(emptyBody_);
    emptyRow->setContentsMargins(25, 0, 25, 17);
    emptyRow->addWidget(Styling::label(QStringLiteral("Run a cell to inspect its variables."), Fonts::system(11),
                                  Palette::muted(), emptyBody_));
    emptyRow->addStretch(1);
    answer_ = Styling::label(QString(), Fonts::mono(10), Palette::orange(), emptyBody_);
    emptyRow->addWidget(answer_);
    stack->addWidget(emptyBody_);

    rowsBody_ = new InspectorRows(panel);
    stack->addWidget(rowsBody_);
    return panel;
}

// Builds the cards that are missing, so the result has one entry per slot, in list order. Cards
// built here out of sight can be released again by the next placeCells, so the pointers are not
// for keeping.
std::vector<NotebookCellView*> NotebookView::cellViews()
{
    std::vector<NotebookCellView*> views;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        views.push_back(slots_[i].view ? slots_[i].view : buildView(i));
    return views;
}

// Null has two meanings here: no slot has this id, or its slot has no card at present. Nothing is
// built, unlike in cellViews.
NotebookCellView* NotebookView::builtCellView(const Uuid& id) const
{
    for (const Slot& slot : slots_)
        if (slot.id == id)
            return slot.view;
    return nullptr;
}

std::size_t NotebookView::builtCellCount() const
{
    return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.view; }));
}

// Works whether or not the cell has a card, in the coordinates of the scrolled content. With the
// list's area at y 80 and tops of 0 and 140, cell 1 stands at y 220. The index must be below the
// number of slots: the extra last entry of the tops is the total height, not a cell.
QRect NotebookView::cellGeometry(std::size_t index) const
{
    // Asking for tops and heights may fill their caches, which changes no visible state.
    auto* self = const_cast<NotebookView*>(this);
    const QRect area = cellsPlace_->geometry();
    const std::vector<int>& tops = self->slotTops(area.width());
    return {area.x(), area.y() + tops[index], area.width(), self->slotHeight(self->slots_[index], area.width())};
}

bool NotebookView::showsIntro() const
{
    // isHidden tells what setVisible asked for, so the answer holds even while the window itself
    // is not on screen.
    return !intro_->isHidden();
}

QString NotebookView::objectCount() const
{
    return count_->text();
}

QString NotebookView::answerReadout() const
{
    return !showVariables_ || emptyBody_->isHidden() ? QString() : answer_->text();
}

int NotebookView::variableRows() const
{
    return !showVariables_ || rowsBody_->isHidden() ? 0 : rowsBody_->rowCount();
}

void NotebookView::refresh(ChangeSet changes)
{
    // Calculator changes count too, because the empty inspector shows the value of Ans.
    if (!changes.hasAny({Part::notebook, Part::calculator}))
        return;
    refreshCells();
    refreshInspector();
}

// Brings the slot's shape up to date and returns whether anything the height follows has changed.
// The checks are there to spare long texts and plots a new measurement on each refresh.
bool NotebookView::measureSlot(Slot& slot, const NotebookCell& cell)
{
    // The model replaces a cell's texts rather than editing them in place: a
    // text at the same place with the same size is the one measured, but for
    // short ones, which may live inside the cell itself.
    const auto plotsFound = model_.cellPlots().find(cell.id);
    const std::vector<Bytes>* plots = plotsFound == model_.cellPlots().end() ? nullptr : &plotsFound->second;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> plotIds;
    if (plots)
        for (const Bytes& plot : *plots)
            plotIds.emplace_back(plot.data(), plot.size());
    constexpr std::size_t shortText = 64;
    // A short source is simply counted again each time. An edit that leaves the number of lines as
    // it was is stored but does not count as a change, so typing within a line causes no new
    // layout.
    const bool sourceSame =
        slot.source == cell.source.data() && slot.sourceSize == cell.source.size() && cell.source.size() > shortText;
    // Measuring output costs more than counting lines, so short output is compared by content with
    // a kept copy: 64 bytes are compared as text, 65 by address. An unmeasured slot never matches,
    // so even empty output is recorded once.
    const bool outputSame = slot.measured && cell.output.size() == slot.outputSize &&
                            (cell.output.size() > shortText ? cell.output.data() == slot.output
                                                            : cell.output == slot.shortOutput);
    // Compares address and size of each plot in order, so an added, removed or swapped plot counts
    // as a change without reading the image bytes.
    const bool plotsSame = slot.measured && slot.plots == plotIds;
    if (sourceSame && outputSame && plotsSame)
        return false;
    bool changed = false;
    if (!sourceSame) {
        slot.source = cell.source.data();
        slot.sourceSize = cell.source.size();
        const std::size_t lines = NotebookCellView::lineCount(cell.source);
        changed = changed || lines != slot.shape.lines;
        slot.shape.lines = lines;
    }
    if (!outputSame) {
        slot.output = cell.output.data();
        slot.outputSize = cell.output.size();
        slot.shortOutput = cell.output.size() > shortText ? std::string() : cell.output;
        slot.shape.output = cell.output.empty() ? nullptr : NotebookCellView::measuredOutput(cell.output);
        changed = true;
    }
    if (!plotsSame) {
        slot.plots = std::move(plotIds);
        // Only the plots are taken from this shape; the lines and output were settled above, so no
        // cell is passed.
        slot.shape.plots = NotebookCellView::shape(nullptr, plots).plots;
        changed = true;
    }
    slot.measured = true;
    // Marks the cached height as stale, so that slotHeight works it out again even when the width
    // has not changed.
    if (changed)
        slot.width = -1;
    return changed;
}

// Keeps the height for one width only, the last one asked for. Anything that alters the shape must
// reset the slot's width, or the old height is returned.
int NotebookView::slotHeight(Slot& slot, int width)
{
    if (slot.width != width) {
        slot.height = NotebookCellView::cardHeight(slot.shape, width);
        slot.width = width;
    }
    return slot.height;
}

// Running sums of the heights, with one entry more than there are slots: the last is the height of
// the whole list. Heights of 100 and 150 with the spacing of 20 give tops 0 and 120 and a total of
// 270. The reference shows new values after the next rebuild, so a caller that needs them steady
// takes a copy.
const std::vector<int>& NotebookView::slotTops(int width)
{
    // Notices another width or number of slots but not a changed height or a new order;
    // refreshCells resets topsWidth_ for those.
    if (topsWidth_ != width || tops_.size() != slots_.size() + 1) {
        tops_.assign(slots_.size() + 1, 0);
        int y = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            tops_[i] = y;
            y += slotHeight(slots_[i], width) + cellsLayout_->spacing();
        }
        // The loop adds a gap after the last card too, which is taken off here. An empty list has
        // no gap to take off and stays at 0.
        tops_.back() = slots_.empty() ? 0 : y - cellsLayout_->spacing();
        topsWidth_ = width;
    }
    return tops_;
}

int NotebookView::cellsHeight(int width)
{
    return slotTops(width).back();
}

void NotebookView::refreshCells()
{
    const std::vector<NotebookCell>& cells = model_.cells();
    // The greeting belongs to an untouched new notebook: a second cell or any edit of the first
    // hides it. The size is tested first, so front is not called on an empty list.
    intro_->setVisible(cells.size() == 1 && cells.front().source == AppModel::welcomeSource());

    bool same = cells.size() == slots_.size();
    for (std::size_t i = 0; same && i < cells.size(); ++i)
        same = cells[i].id == slots_[i].id;
    bool resized = !same;
    if (!same) {
        // Cells that stay keep their cards (and their editors' caret and undo).
        std::map<Uuid, Slot> old;
        // Clearing the list destroys no card. Those of the cells that stay move back with their
        // slots, and the ones left over in the map are released after the loop.
        for (Slot& slot : slots_)
            old.emplace(slot.id, std::move(slot));
        slots_.clear();
        for (const NotebookCell& cell : cells) {
            auto kept = old.find(cell.id);
            if (kept != old.end()) {
                slots_.push_back(std::move(kept->second));
                // Once erased, the same id is not found here again, so a repeat falls through to
                // the test against the slots already placed.
                old.erase(kept);
            } else if (std::none_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.id == cell.id; })) {
                Slot slot;
                slot.id = cell.id;
                slots_.push_back(std::move(slot));
            } // a repeated id shows once
        }
        for (auto& [id, slot] : old)
            releaseView(slot);
    }
    // Walks the cells beside the slots, which have the same order without the repeats. For cells
    // A, A, B and slots A, B it stops at 0 for the first slot and at 2 for the second.
    std::size_t at = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        while (at < cells.size() && cells[at].id != slots_[i].id)
            ++at;
        if (at < cells.size() && measureSlot(slots_[i], cells[at]))
            resized = true;
        // Cards are kept across insertions, removals and moves, so their numbers, counted from 1,
        // are set anew from the slot's position.
        if (slots_[i].view)
            slots_[i].view->setNumber(static_cast<int>(i) + 1);
    }
    if (resized) {
        // The tops go stale first, because the layout asked for below reads the list's height
        // through them.
        topsWidth_ = -1;
        cellsPlace_->setEmpty(slots_.empty());
        cellsLayout_->invalidate();
        // The list's content takes its new height from the scroll area.
        scroll_->widget()->updateGeometry();
    }
    placeCells();
}

// Returns the existing card if there is one, so a cell never gets two through this method. The
// card receives its geometry before it is shown, so it does not appear in a corner first, and it
// needs the explicit show because its parent may already be visible.
NotebookCellView* NotebookView::buildView(std::size_t index)
{
    Slot& slot = slots_[index];
    if (slot.view)
        return slot.view;
    slot.view = new NotebookCellView(model_, slot.id, static_cast<int>(index) + 1, scroll_->widget());
    const QRect place = cellGeometry(index);
    slot.view->setGeometry(place);
    slot.view->show();
    return slot.view;
}

// Gives up the card but keeps the slot with its measured shape, so the list's height and the other
// cards' places stay as they are.
void NotebookView::releaseView(Slot& slot)
{
    if (!slot.view)
        return;
    slot.view->hide();
    // Deletion waits for the event loop, as the card may be in the middle of handling an event
    // that led here. It is hidden first so that it is not seen until then.
    slot.view->deleteLater();
    slot.view = nullptr;
}

void NotebookView::placeCells()
{
    // Building, moving or showing a card can send events that lead back here; the flag keeps such
    // a nested call from working on the slots halfway through the loop.
    if (placing_ || slots_.empty())
        return;
    placing_ = true;
    const QRect area = cellsPlace_->geometry();
    const int width = area.width();
    // A copy, since buildView asks for the tops again while the loop runs.
    const std::vector<int> tops = slotTops(width);
    const Sight sight(*scroll_, *cellsPlace_, isVisible());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const int top = tops[i];
        const int bottom = top + slotHeight(slot, width);
        // A card that is neither near nor far stays as it is, built or not, so small scrolls back
        // and forth do not build and drop the same card. Far cards with focus, a selection or an
        // edit to undo are kept, because a rebuilt card would have lost them.
        if (sight.near(top, bottom) && !slot.view)
            buildView(i);
        else if (sight.far(top, bottom) && slot.view && !slot.view->holdsUserState())
            releaseView(slot);
        // Cards kept out of sight are moved as well, or they would lie over other cells after the
        // list has changed.
        if (slot.view) {
            const QRect place(area.x(), area.y() + top, width, bottom - top);
            if (slot.view->geometry() != place)
                slot.view->setGeometry(place);
        }
    }
    placing_ = false;
}

bool NotebookView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        placeCells();
    // The event is only observed; the viewport still handles it as usual.
    return QWidget::eventFilter(watched, event);
}

void NotebookView::refreshInspector()
{
    const std::vector<PythonVariable>& variables = model_.pythonVariables();
    // A new pixmap asks for a new layout of the whole window: set it only on a change.
    if (shownChevron_ != showVariables_) {
        shownChevron_ = showVariables_;
        chevron_->setPixmap(Symbols::pixmap(showVariables_ ? "chevron.down" : "chevron.right", 9, Palette::ink()));
    }
    const QString count = QString::number(variables.size()) + QStringLiteral(" objects");
    if (count_->text() != count)
        count_->setText(count);

    // An open inspector shows exactly one of the two bodies, a folded one neither.
    emptyBody_->setVisible(showVariables_ && variables.empty());
    rowsBody_->setVisible(showVariables_ && !variables.empty());
    // The readout is refreshed even while folded, so it is right as soon as the header is opened.
    // Without an Ans variable it reads as zero.
    if (variables.empty()) {
        const auto ans = model_.variables().find("Ans");
        const QString text = QStringLiteral("Ans = ") +
                             QString::fromStdString(NumberFormatter57::string(
                                 ans == model_.variables().end() ? 0.0 : ans->second));
        if (answer_->text() != text)
            answer_->setText(text);
    }
    // Folding, or a change in the calculator alone, ends here and leaves the rows alone. The
    // visibility was settled above, so leaving early cannot show the wrong body.
    if (shownVariables_ == variables)
        return;
    shownVariables_ = variables;

    QWidget* rows = rowsBody_->widget();
    std::vector<QWidget*> shown;
    for (const PythonVariable& variable : variables) {
        auto* row = new QWidget(rows);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // Name and type have fixed widths of 95 and 80, which lines them up as columns from row to
        // row; the value takes the rest.
        auto* name = columnText(variable.name, Fonts::mono(11, QFont::DemiBold), Palette::ink(), 95, row);
        auto* type = columnText(variable.type, Fonts::mono(10), Palette::muted(), 80, row);
        auto* value = new TwoLineText(QString::fromStdString(variable.value), Fonts::mono(11), row);
        // The name and type fill the row's height from its top: at 10 pixels
        // the underscore is drawn below the line's own height.
        line->addWidget(name);
        line->addWidget(type);
        line->addWidget(value, 1, Qt::AlignTop);
        shown.push_back(row);
    }
    rowsBody_->setRows(std::move(shown));
}

// Clears the interpreter's state and the model's list of its variables together, so that the
// inspector does not go on listing objects the session has dropped. The cells and their outputs
// are not touched here.
void NotebookView::resetKernel()
{
    model_.python().reset();
    model_.setPythonVariables({});
    model_.setKernelStatus("Kernel reset");
}

void NotebookView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing scrolls to the selection; later ones leave the list where the user
    // had it. The scroll comes before placeCells, so that cards are built for the position finally
    // shown.
    if (opened_)
        return;
    opened_ = true;
    revealSelection();
    placeCells();
}

// Gives the selected cell's top in the scrolled content, or nothing when no cell is selected or
// the selected one has no slot. Pending layouts are carried out first, so calling this can move
// widgets and build cards.
std::optional<int> NotebookView::selectionTop()
{
    const std::optional<Uuid>& selected = model_.selectedCell();
    if (!selected)
        return std::nullopt;
    auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.id == *selected; });
    if (slot == slots_.end())
        return std::nullopt;
    // The pending layout, from the window down to the list's content, so that
    // the cells stand where they will be drawn.
    if (QLayout* top = window()->layout())
        top->activate();
    QWidget* content = scroll_->widget();
    QApplication::sendPostedEvents(content, QEvent::LayoutRequest);
    content->layout()->activate();
    QApplication::sendPostedEvents(scroll_->viewport(), QEvent::LayoutRequest);
    QApplication::sendPostedEvents(scroll_, QEvent::LayoutRequest);
    // The iterator is still good: the layouts above may fill or empty a slot's card through
    // placeCells, but they add and remove no slots.
    return cellGeometry(static_cast<std::size_t>(slot - slots_.begin())).y();
}

void NotebookView::revealSelection()
{
    // The tab opens with the selected cell in view (a cell sent from another
    // tab is at the end of the list), without a scroll when it is already.
    const std::optional<int> top = selectionTop();
    if (!top)
        return;
    // Finds a slot for certain, since selectionTop returned a value only for a selected cell that
    // has one.
    const auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.id == *model_.selectedCell(); });
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int bottom = *top + slotHeight(*slot, cellsPlace_->geometry().width());
    const int shownTop = bar->value();
    const int shownBottom = shownTop + scroll_->viewport()->height();
    // With 500 pixels shown from 300 on, a cell from 350 to 700 stays put, while one from 700 to
    // 900 is brought to the top. A cell taller than the viewport can never fit, so it counts as in
    // view when its top is at the upper edge.
    if (*top >= shownTop && (bottom <= shownBottom || *top == shownTop))
        return;
    bar->setValue(std::min(*top, bar->maximum()));
}

// Unlike revealSelection, this moves the cell to the top even when it is already in view. Each
// step of the animation changes the bar's value, so placeCells builds the cards along the way.
void NotebookView::scrollToSelection()
{
    const std::optional<int> top = selectionTop();
    if (!top)
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(bar->value());
    // Cells near the end cannot reach the upper edge. Ending at the bar's maximum lets the motion
    // slow down properly instead of stopping short against the limit.
    animation->setEndValue(std::min(*top, bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kx57
