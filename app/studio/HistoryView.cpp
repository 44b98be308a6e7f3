/*
 * Shows the calculation tape as a scrolling column of cards and turns their buttons into calls on
 * the model. Each change of the model runs refresh, which compares entry ids with those on screen
 * and returns at once when they agree. Otherwise it reuses the cards of surviving entries, builds
 * cards for new ones and deletes the rest. The row records and the card widgets sit in two vectors
 * that must stay in step, index by index.
 */
#include "app/studio/HistoryView.h"

#include "app/model/AppModel.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/SectionEyebrow.h"
#include "app/style/StudioButtonStyle.h"
#include "app/style/Styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QAbstractButton>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace kx57 {

namespace {


// A white card with rounded corners.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The card fills only the rounded shape, so its corners show what lies behind it.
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

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    // Neither the viewport nor the content fills its background, which leaves the cards standing
    // directly on the tab's own.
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
    // Cards get their own layout, so refresh can empty and refill it while the heading above and
    // the stretch below stay put.
    list_ = new QVBoxLayout;
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(18);
    stack->addLayout(list_);
    stack->addStretch(1);
    scroll->setWidget(content);

    connect(&model_, &AppModel::changed, this, &HistoryView::refresh);
    refresh();
}

// isHidden tells whether the label itself was hidden. isVisible would also be false whenever the
// tab around it is not on screen.
bool HistoryView::showsEmptyText() const
{
    return !empty_->isHidden();
}

std::string HistoryView::sendSource(const std::string& result)
{
    // A result of 42 gives "value = 42" and, on the next line, "print(value)".
    return "value = " + result + "\nprint(value)";
}

void HistoryView::refresh()
{
    const std::vector<HistoryEntry>& history = model_.history();
    // The model keeps the oldest entry first, so walking backwards gives the order on screen.
    std::vector<Uuid> ids;
    ids.reserve(history.size());
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry)
        ids.push_back(entry->id);
    // The signal covers the whole model, so many calls have nothing to do with the tape. Entries
    // are told apart by id alone.
    if (ids == shown_)
        return;
    shown_ = std::move(ids);
    empty_->setHidden(!history.empty());

    // Rows of entries still on the tape stay; only new entries get new rows.
    std::map<Uuid, std::pair<Row, QWidget*>> old;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // removeWidget only takes the card out of the layout; it remains a child of the content
        // and can be added again.
        list_->removeWidget(rowWidgets_[i]);
        old.emplace(rows_[i].id, std::make_pair(rows_[i], rowWidgets_[i]));
    }
    rows_.clear();
    rowWidgets_.clear();

    // Rebuilds both vectors newest first. If the screen shows B, A and C is calculated, C gets a
    // new card, then B and A are taken from the old ones.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        auto kept = old.find(entry->id);
        if (kept != old.end()) {
            rows_.push_back(kept->second.first);
            rowWidgets_.push_back(kept->second.second);
            old.erase(kept);
        } else {
            makeRow(*entry);
        }
        // Both branches append exactly one card, so the last one belongs to this entry.
        list_->addWidget(rowWidgets_.back());
    }
    // What is left in the map has gone from the tape. Deleting a card also deletes its labels and
    // buttons, to which rows_ no longer points.
    for (auto& [id, row] : old)
        delete row.second;
}

// Builds one card and appends it to both vectors, but leaves placing it in the layout to refresh.
void HistoryView::makeRow(const HistoryEntry& entry)
{
    QWidget* content = empty_->parentWidget();
    auto* card = new Card(content);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(9);
    auto* expression = Styling::label(QString::fromStdString(entry.expression), Fonts::mono(14), Palette::ink(), card);
    auto* result = Styling::label(QString::fromStdString(entry.result), Fonts::rounded(23, QFont::Medium),
                             Palette::orange(), card);
    // By default a label guesses whether its text is rich text; plain format shows characters such
    // as < as they are.
    expression->setTextFormat(Qt::PlainText);
    result->setTextFormat(Qt::PlainText);
    texts->addWidget(expression);
    texts->addWidget(result);
    row->addLayout(texts);
    row->addStretch(1);
    auto* recallButton = iconButton("arrow.uturn.backward", QStringLiteral("Recall expression"), card);
    auto* sendButton = iconButton("arrow.right", QStringLiteral("Send result to Python cell"), card);
    row->addWidget(recallButton, 0, Qt::AlignTop);
    row->addWidget(sendButton, 0, Qt::AlignTop);

    const Uuid id = entry.id;
    // The buttons remember the id, not the entry's address, since the history vector may move or
    // drop its entries. If the entry is gone, this gives null and the click does nothing.
    auto find = [this, id]() -> const HistoryEntry* {
        for (const HistoryEntry& candidate : model_.history())
            if (candidate.id == id)
                return &candidate;
        return nullptr;
    };
    connect(recallButton, &QAbstractButton::clicked, this, [this, find] {
        if (const HistoryEntry* found = find())
            recall(*found);
    });
    connect(sendButton, &QAbstractButton::clicked, this, [this, find] {
        if (const HistoryEntry* found = find())
            send(*found);
    });
    rowWidgets_.push_back(card);
    rows_.push_back(Row{id, expression, result, recallButton, sendButton});
}

void HistoryView::recall(const HistoryEntry& entry)
{
    // The entry is a reference into the model's history. The copy keeps the text valid whatever
    // the calls below do to that list.
    const std::string expression = entry.expression;
    model_.setExpression(expression);
    model_.setPage(LCDPage::home);
}

void HistoryView::send(const HistoryEntry& entry)
{
    // sendSource returns a new string, so nothing here depends on the entry once the model starts
    // to change.
    const std::string source = sendSource(entry.result);
    model_.addExample(source);
    model_.setStudioTab(StudioTab::notebook);
}

} // namespace kx57
