/*
 * Shows the model's calculations as a scrolling list of cards, newest first, and normally creates
 * card widgets just for rows in or near sight. refresh turns the history into rows_, rowWidgets_
 * and tops_, which share their indices, and reckons each row's height without building the row.
 * placeRows goes through them on scrolling, resizing and showing, and calls buildRow or releaseRow
 * by position. Clicks look their entry up again by id and pass it to recall or send, which change
 * the model. The cards are children of the scrolled content but stand outside its layout, where
 * rowsPlace_ keeps room for them.
 */
#include "app/studio/history/HistoryView.h"

#include "app/model/AppModel.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/widgets/PlaceItem.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StudioButtonStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QAbstractButton>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QApplication>

#include <algorithm>
#include <map>

namespace kx57 {

namespace {


// A white card with rounded corners.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(path, Qt::white);
    }
};

QAbstractButton* iconButton(const char* symbol, const QString& tip, QWidget* parent)
{
    QAbstractButton* button = StudioButtonStyle::button(QString(), false, parent, symbol);
    button->setToolTip(tip);
    return button;
}

} // namespace

namespace {

// The gap after a card. tops_ includes it after each row, the last one too, so heights taken from
// tops_ subtract it again.
constexpr int rowSpacing = 18;

struct RowParts {
    QWidget* card;
    QLabel* expression;
    QLabel* result;
    QAbstractButton* recall;
    QAbstractButton* send;
};

// Serves both the real rows and the samples measured in rowHeight, so new margins or fonts here
// change the reckoned heights as well. The card owns the labels and buttons as their Qt parent;
// the struct just points at them.
RowParts makeRowParts(const QString& expression, const QString& result, QWidget* parent)
{
    RowParts parts{};
    parts.card = new Card(parent);
    auto* row = new QHBoxLayout(parts.card);
    row->setContentsMargins(16, 16, 16, 16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(9);
    parts.expression = Styling::label(expression, Fonts::mono(14), Palette::ink(), parts.card);
    parts.result = Styling::label(result, Fonts::rounded(23, QFont::Medium), Palette::orange(), parts.card);
    // Plain text keeps an expression such as a<b from being read as markup, and makes line breaks
    // count the way lineCount assumes.
    parts.expression->setTextFormat(Qt::PlainText);
    parts.result->setTextFormat(Qt::PlainText);
    texts->addWidget(parts.expression);
    texts->addWidget(parts.result);
    row->addLayout(texts);
    row->addStretch(1);
    parts.recall = iconButton("arrow.uturn.backward", QStringLiteral("Recall expression"), parts.card);
    parts.send = iconButton("arrow.right", QStringLiteral("Send result to Python cell"), parts.card);
    row->addWidget(parts.recall, 0, Qt::AlignTop);
    row->addWidget(parts.send, 0, Qt::AlignTop);
    return parts;
}

int lineCount(const std::string& text)
{
    // A label breaks its plain text at each line break; an empty one is
    // lower than one of a line.
    if (text.empty())
        return 0;
    // A closing line break opens one more line, so "a\nb" and "a\n" both give 2.
    int lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

} // namespace

int HistoryView::rowHeight(const HistoryEntry& entry)
{
    // Measured once for each pair of line counts, on a row made for it.
    static std::map<std::pair<int, int>, int> known;
    // Two entries with one-line texts share the key (1, 1), so the second costs a map lookup and
    // no widgets.
    const std::pair<int, int> lines(lineCount(entry.expression), lineCount(entry.result));
    auto found = known.find(lines);
    if (found == known.end()) {
        auto sample = [](int count) {
            if (count == 0)
                return QString();
            QString text(QStringLiteral("0"));
            for (int i = 1; i < count; ++i)
                text += QStringLiteral("\n0");
            return text;
        };
        QWidget scratch;
        const RowParts parts = makeRowParts(sample(lines.first), sample(lines.second), &scratch);
        found = known.emplace(lines, parts.card->sizeHint().height()).first;
    }
    return found->second;
}

HistoryView::HistoryView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);
    scroll_ = scroll;

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(25, 25, 25, 25);
    stack->setSpacing(18);
    stack->addWidget(new SectionEyebrow(QStringLiteral("Calculation tape"), content));
    stack->addWidget(Styling::label(QStringLiteral("Keep your train of thought."), Fonts::serif(25, QFont::Medium),
                               Palette::ink(), content));
    empty_ = Styling::label(QStringLiteral("Your calculations will collect here. Click any entry to bring it back to the "
                                  "calculator."),
                   Fonts::system(13), Palette::muted(), content);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(0, 20, 0, 20);
    stack->addWidget(empty_);
    // The rows lie over this area, built only for the part in sight.
    rowsPlace_ = new PlaceItem([this](int) { return rows_.empty() ? 0 : tops_.back() - rowSpacing; },
                               [this] { placeRows(); });
    // With an empty history the refresh below returns early, its ids matching the empty shown_, so
    // the empty state has to be set up here.
    rowsPlace_->setEmpty(true);
    stack->addItem(rowsPlace_);
    stack->addStretch(1);
    scroll->setWidget(content);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryView::placeRows);
    scroll->viewport()->installEventFilter(this);

    connect(&model_, &AppModel::changed, this, &HistoryView::refresh);
    refresh();
}

bool HistoryView::showsEmptyText() const
{
    // isHidden tells of the label's own state, so the answer holds while the whole view is off
    // screen.
    return !empty_->isHidden();
}

std::string HistoryView::sendSource(const std::string& result)
{
    return "value = " + result + "\nprint(value)";
}

// Tries to build each row regardless of sight. The widget pointers in the result hold until a
// later placeRows or refresh lets a row go.
const std::vector<HistoryView::Row>& HistoryView::rows()
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        buildRow(i);
    return rows_;
}

std::size_t HistoryView::builtRowCount() const
{
    return static_cast<std::size_t>(std::count_if(rowWidgets_.begin(), rowWidgets_.end(), [](QWidget* w) { return w; }));
}

QRect HistoryView::rowGeometry(std::size_t index) const
{
    const QRect area = rowsPlace_->geometry();
    // With row heights 80 and 100, tops_ is 0, 98, 216: row 1 starts at 98 and is 216 - 98 - 18 =
    // 100 high. The index must be below the row count, since tops_[index + 1] is read.
    return {area.x(), area.y() + tops_[index], area.width(), tops_[index + 1] - tops_[index] - rowSpacing};
}

void HistoryView::refresh(ChangeSet changes)
{
    if (!changes.has(Part::calculator))
        return;
    const std::vector<HistoryEntry>& history = model_.history();
    std::vector<Uuid> ids;
    ids.reserve(history.size());
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry)
        ids.push_back(entry->id);
    // Ids are compared and not texts, so an entry's text is taken as fixed for its id. A
    // calculator change that leaves the tape alone ends here.
    if (ids == shown_)
        return;
    shown_ = std::move(ids);
    empty_->setHidden(!history.empty());

    // Rows of entries still on the tape keep their widgets.
    std::map<Uuid, std::pair<Row, QWidget*>> old;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        old.emplace(rows_[i].id, std::make_pair(rows_[i], rowWidgets_[i]));
    rows_.clear();
    rowWidgets_.clear();
    tops_.assign(1, 0);
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        auto kept = old.find(entry->id);
        if (kept != old.end()) {
            rows_.push_back(kept->second.first);
            rowWidgets_.push_back(kept->second.second);
            // What is left in old after the loop belongs to entries gone from the tape, and its
            // widgets are deleted below.
            old.erase(kept);
        } else {
            rows_.push_back(Row{entry->id});
            rowWidgets_.push_back(nullptr);
        }
        tops_.push_back(tops_.back() + rowHeight(*entry) + rowSpacing);
    }
    for (auto& [id, row] : old)
        delete row.second;
    // Hidden while empty, so that it adds no spacing of the list's own.
    rowsPlace_->setEmpty(rows_.empty());
    // The height of the rows' place may have changed, and the layout has to ask for it again
    // before the scroll range can follow.
    scroll_->widget()->layout()->invalidate();
    placeRows();
}

void HistoryView::buildRow(std::size_t index)
{
    if (rowWidgets_[index])
        return;
    const Uuid id = rows_[index].id;
    // Searches by id at the time of the call. The button handlers keep a copy of this lambda, so
    // they still find the entry after the history has grown or moved, and do nothing once it is
    // gone.
    auto find = [this, id]() -> const HistoryEntry* {
        for (const HistoryEntry& candidate : model_.history())
            if (candidate.id == id)
                return &candidate;
        return nullptr;
    };
    const HistoryEntry* entry = find();
    if (!entry)
        return;
    const RowParts parts = makeRowParts(QString::fromStdString(entry->expression),
                                        QString::fromStdString(entry->result), scroll_->widget());
    connect(parts.recall, &QAbstractButton::clicked, this, [this, find] {
        if (const HistoryEntry* found = find())
            recall(*found);
    });
    connect(parts.send, &QAbstractButton::clicked, this, [this, find] {
        if (const HistoryEntry* found = find())
            send(*found);
    });
    rowWidgets_[index] = parts.card;
    rows_[index] = Row{id, parts.expression, parts.result, parts.recall, parts.send};
    // The card is in no layout and its parent may already be visible, so it has to be positioned
    // and shown by hand.
    parts.card->setGeometry(rowGeometry(index));
    parts.card->show();
}

void HistoryView::releaseRow(std::size_t index)
{
    QWidget* card = rowWidgets_[index];
    if (!card)
        return;
    // Focus on one of its buttons keeps it.
    if (QWidget* focus = QApplication::focusWidget(); focus && card->isAncestorOf(focus))
        return;
    card->hide();
    // Deletion waits for the event loop, as this can run while another event is being handled. The
    // pointers are cleared at once, so nothing here uses the card in the meantime.
    card->deleteLater();
    rowWidgets_[index] = nullptr;
    rows_[index] = Row{rows_[index].id};
}

void HistoryView::placeRows()
{
    if (placing_ || rows_.empty())
        return;
    // Building and moving cards can lead back here through layout or scroll events; the flag makes
    // such nested calls return at once.
    placing_ = true;
    const Sight sight(*scroll_, *rowsPlace_, isVisible());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int top = tops_[i];
        const int bottom = tops_[i + 1] - rowSpacing;
        // A row that is neither near nor far stays as it is, so small scrolls back and forth do
        // not build and release it over and over.
        if (sight.near(top, bottom))
            buildRow(i);
        else if (sight.far(top, bottom))
            releaseRow(i);
        if (rowWidgets_[i] && rowWidgets_[i]->geometry() != rowGeometry(i))
            rowWidgets_[i]->setGeometry(rowGeometry(i));
    }
    placing_ = false;
}

void HistoryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // isVisible goes into Sight, so the rows are placed again once the view is shown.
    placeRows();
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        placeRows();
    return QWidget::eventFilter(watched, event);
}

void HistoryView::recall(const HistoryEntry& entry)
{
    // Copied first, because entry lies in the model's own history, which the calls below might
    // change.
    const std::string expression = entry.expression;
    model_.setExpression(expression);
    model_.setPage(LCDPage::home);
}

void HistoryView::send(const HistoryEntry& entry)
{
    const std::string source = sendSource(entry.result);
    model_.addExample(source);
    model_.setStudioTab(StudioTab::notebook);
}

} // namespace kx57
