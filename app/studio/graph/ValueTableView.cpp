/*
 * Shows a table of X and function values with fields for its start and step. A field writes to the
 * model through commit, and the model's changed signal brings refresh, which gathers everything
 * the values depend on and compares it with shown_. Only a difference makes it call table for the
 * texts and write them into the labels, which are themselves rebuilt just when the number of
 * columns changes.
 */
#include "app/studio/graph/ValueTableView.h"

#include "app/model/AppModel.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "core/engine/NumberFormatter57.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace kx57 {

// Returns a header row followed by rowCount value rows, all of the same width. Columns follow list
// order and the enabled flag is not consulted here, so Y2 remains the second function when the
// first is switched off. With start 1 and step 0.5, the row for i = 3 has X = 2.5.
std::vector<std::vector<std::string>> ValueTableView::table(const AppModel& model)
{
    const auto& functions = model.functions();
    const std::size_t columns = std::min<std::size_t>(functions.size(), maximumFunctionColumns);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header{"X"};
    for (std::size_t f = 0; f < columns; ++f)
        header.push_back("Y" + std::to_string(f + 1));
    rows.push_back(std::move(header));
    for (int i = 0; i < rowCount; ++i) {
        // A product, then a sum: two roundings, as the calculator would do it.
        const double offset = model.tableStep() * static_cast<double>(i);
        const double x = model.tableStart() + offset;
        std::vector<std::string> row{NumberFormatter57::string(x)};
        for (std::size_t f = 0; f < columns; ++f) {
            // An empty result means no value at this x; the cell then says so and the row keeps
            // its width.
            const auto y = model.graphValue(functions[f], x);
            row.push_back(y ? NumberFormatter57::string(*y) : "undefined");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QString ValueTableView::localeText(double value)
{
    // Without group separators 1234.5 stays free of a thousands mark. The shortest form still
    // reads back as the same double, so commit finds an untouched field equal to the current value
    // and leaves the model alone.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

ValueTableView::ValueTableView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* controls = new QHBoxLayout;
    auto makeField = [&](const char* name, void (AppModel::*setter)(double), double (AppModel::*getter)() const) {
        auto* label = new QLabel(name);
        label->setFont(Fonts::system(11));
        controls->addWidget(label);
        auto* field = new QLineEdit;
        field->setObjectName(QString(name).toLower());
        field->setPlaceholderText(name);
        field->setFont(Fonts::system(11));
        field->setFixedWidth(70);
        Styling::showStartWhenIdle(field);
        field->setText(localeText((model_.*getter)()));
        // The handler outlives the constructor, so it copies what it needs. It reads the current
        // value when editing ends, not when the field is built.
        connect(field, &QLineEdit::editingFinished, this,
                [this, field, setter, getter] { commit(field, setter, (model_.*getter)()); });
        controls->addWidget(field);
        return field;
    };
    start_ = makeField("Start", &AppModel::setTableStart, &AppModel::tableStart);
    step_ = makeField("Step", &AppModel::setTableStep, &AppModel::tableStep);
    controls->addStretch(1);
    stack->addLayout(controls);

    card_ = new QFrame;
    card_->setObjectName("valueTableCard");
    card_->setStyleSheet("#valueTableCard { background: white; border-radius: 8px; }");
    auto* cardLayout = new QHBoxLayout(card_);
    cardLayout->setContentsMargins(15, 15, 15, 15);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(20);
    grid_->setVerticalSpacing(8);
    cardLayout->addStretch(1);
    cardLayout->addLayout(grid_);
    cardLayout->addStretch(1);
    stack->addWidget(card_);

    connect(&model_, &AppModel::changed, this, &ValueTableView::refresh);
    refresh();
}

ValueTableView::~ValueTableView()
{
    // The widget's own teardown takes the focus from a field, which would
    // commit it and refresh this half-destroyed view. Hidden first (as a tab
    // is before it goes), the view has committed already.
    start_->disconnect(this);
    step_->disconnect(this);
    // QObject would break this link too, but in its own destructor, when this class's members are
    // already gone.
    disconnect(&model_, nullptr, this, nullptr);
}

void ValueTableView::commit(QLineEdit* field, void (AppModel::*setter)(double), double current)
{
    bool ok = false;
    QLocale locale;
    const double value = locale.toDouble(field->text().trimmed(), &ok);
    // A failed parse yields 0, so ok is tested first; otherwise the text "abc" would set the value
    // to 0. Editing ends both on Return and on losing focus, and the second call finds nothing new
    // to set.
    if (ok && value != current)
        (model_.*setter)(value);
    // Show what the model holds: the parsed number in its own form, or the old
    // value when the text was no number.
    field->setText(localeText(ok ? value : current));
}

void ValueTableView::refresh(ChangeSet changes)
{
    if (!changes.hasAny({Part::graph, Part::calculator}))
        return;
    // A field with the focus is left alone, so half-typed input is not overwritten by a model
    // change. commit writes its text directly because the field may still have the focus after
    // Return.
    const auto show = [](QLineEdit* field, double value) {
        const QString text = localeText(value);
        if (!field->hasFocus() && field->text() != text)
            field->setText(text);
    };
    show(start_, model_.tableStart());
    show(step_, model_.tableStep());

    // The values are computed again only when what they come from changed.
    Inputs inputs{model_.tableStart(), model_.tableStep(), {}, std::nullopt};
    const auto& functions = model_.functions();
    // Uses the same column limit as table, so editing a function beyond it does not cause a new
    // computation.
    for (std::size_t f = 0; f < std::min<std::size_t>(functions.size(), maximumFunctionColumns); ++f)
        inputs.expressions.push_back(functions[f].expression);
    // Variables and angle mode count just when there is an expression to evaluate; the X column
    // alone depends on start and step.
    if (!inputs.expressions.empty())
        inputs.scope.emplace(model_.variables(), model_.angleMode());
    if (!Styling::remember(shown_, std::optional<Inputs>(std::move(inputs))))
        return;

    const auto rows = table(model_);
    const std::size_t columns = rows.front().size();
    // The number of rows is fixed, so the width alone decides whether the labels can be reused.
    // The header row makes rows.front() valid even without functions.
    if (cells_.empty() || cells_.front().size() != columns) {
        // Deleting a label also takes it out of the grid. This can happen at once, as no label has
        // a signal that leads here.
        for (auto& row : cells_)
            for (auto* label : row)
                delete label;
        cells_.clear();
        delete divider_;
        divider_ = new QFrame;
        static_cast<QFrame*>(divider_)->setFrameShape(QFrame::HLine);
        divider_->setStyleSheet(QString("color: %1;").arg(Palette::line().name()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<QLabel*> row;
            // Grid row 1 is kept for the divider: the header sits in 0 and the first value row, r
            // = 1, in 2.
            const int gridRow = r == 0 ? 0 : static_cast<int>(r) + 1;
            for (std::size_t c = 0; c < columns; ++c) {
                auto* label = new QLabel;
                label->setFont(Fonts::mono(12, r == 0 ? QFont::Bold : QFont::Normal));
                label->setAlignment(Qt::AlignCenter);
                grid_->addWidget(label, gridRow, static_cast<int>(c), Qt::AlignCenter);
                row.push_back(label);
            }
            cells_.push_back(std::move(row));
        }
        grid_->addWidget(divider_, 1, 0, 1, static_cast<int>(columns));
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < columns; ++c)
            cells_[r][c]->setText(QString::fromStdString(rows[r][c]));
}

} // namespace kx57
