/*
 * Builds a row of four text fields for the bounds of a graph window, with an Apply button and a
 * line for error messages. A bound index of 0 to 3 stands for xMin, xMax, yMin and yMax
 * throughout, in the fields, in apply and in sync. Text goes to the model when Return or Apply
 * calls apply, which stops at the first problem and leaves the model's window untouched. In the
 * other direction, the model's changed signal reaches modelChanged, which compares the window with
 * shownWindow_ before sync rewrites the fields.
 */
#include "app/studio/graph/WindowEditor.h"

#include "app/model/AppModel.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StudioButtonStyle.h"
#include "base/NumberText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace kx57 {

namespace {

constexpr const char* invalidNumbers = "Enter four finite numbers.";
constexpr const char* invalidBounds = "Minimum bounds must be smaller than maximum bounds.";

} // namespace

std::optional<double> WindowEditor::parseNumber(std::string_view text) { return NumberText::parseWholeText(text); }

std::string WindowEditor::canonicalText(double value)
{
    // The nan test comes first because comparing nan with 0 is false, which would give "inf".
    if (!std::isfinite(value)) {
        if (std::isnan(value))
            return "nan";
        return value < 0 ? "-inf" : "inf";
    }
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero is excluded, as it would otherwise count as tiny and come out in exponent form. So
    // 0.00005 becomes "5e-05" and 1e16 becomes "1e+16", while 0.25 stays "0.25". The limits also
    // bound the length of the fixed form, which therefore fits the buffer.
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
        return std::string(buffer, end);
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    std::string text(buffer, end);
    // The shortest fixed form of a whole number has no point: 10 comes out as "10" and becomes
    // "10.0".
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

WindowEditor::WindowEditor(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(9);
    stack->addWidget(new SectionEyebrow("Viewing window"), 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(field("X min", 0), 0, Qt::AlignVCenter);
    row->addWidget(field("X max", 1), 0, Qt::AlignVCenter);
    row->addWidget(field("Y min", 2), 0, Qt::AlignVCenter);
    row->addWidget(field("Y max", 3), 0, Qt::AlignVCenter);
    applyButton_ = new QPushButton("Apply");
    applyButton_->setObjectName("apply");
    StudioButtonStyle(false).apply(applyButton_);
    connect(applyButton_, &QPushButton::clicked, this, &WindowEditor::apply);
    auto* applyBox = new QVBoxLayout;
    // Lowers the button by 16 pixels against the field boxes, which begin with a caption.
    applyBox->setContentsMargins(0, 16, 0, 0);
    applyBox->addWidget(applyButton_);
    row->addLayout(applyBox);
    row->addStretch(1);
    stack->addLayout(row);

    validationLabel_ = new QLabel;
    validationLabel_->setObjectName("validation");
    validationLabel_->setFont(Fonts::system(11));
    validationLabel_->setStyleSheet("color: #FF3B30;");
    validationLabel_->setWordWrap(true);
    validationLabel_->hide();
    stack->addWidget(validationLabel_);

    connect(&model_, &AppModel::changed, this, &WindowEditor::modelChanged);
    shownWindow_ = model_.window();
    sync();
}

QWidget* WindowEditor::field(const QString& label, int bound)
{
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* caption = new QLabel(label);
    caption->setFont(Fonts::system(10));
    Styling::setTextColour(caption, Palette::muted());
    stack->addWidget(caption);

    auto* edit = new QLineEdit;
    // The order must match the bounds arrays in apply and sync. The index is not checked here, so
    // it has to be 0 to 3.
    static const char* names[] = {"xMin", "xMax", "yMin", "yMax"};
    edit->setObjectName(names[bound]);
    edit->setPlaceholderText(label);
    edit->setFont(Fonts::mono(12));
    edit->setMinimumWidth(80);
    Styling::showStartWhenIdle(edit);
    connect(edit, &QLineEdit::returnPressed, this, &WindowEditor::apply);
    stack->addWidget(edit);
    fields_[bound] = edit;
    return box;
}

// Here at throws std::out_of_range for an index outside 0 to 3, including a negative one, which
// turns into a huge unsigned number.
std::string WindowEditor::text(int bound) const { return fields_.at(bound)->text().toStdString(); }

void WindowEditor::setText(int bound, const std::string& text)
{
    fields_.at(bound)->setText(QString::fromStdString(text));
}

void WindowEditor::apply()
{
    // The bounds are collected first, so that a bad fourth field leaves the model's window as it
    // was.
    std::array<double, 4> bounds{};
    for (int i = 0; i < 4; ++i) {
        const auto value = parseNumber(text(i));
        if (!value) {
            validation_ = invalidNumbers;
            showValidation();
            return;
        }
        bounds[i] = *value;
    }
    const GraphWindow window{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (!window.isValid()) {
        validation_ = invalidBounds;
        showValidation();
        return;
    }
    validation_.reset();
    showValidation();
    model_.setWindow(window);
    model_.save();
}

void WindowEditor::sync()
{
    const GraphWindow& window = model_.window();
    const std::array<double, 4> bounds{window.xMin, window.xMax, window.yMin, window.yMax};
    // Setting a line edit's text does not emit returnPressed, so filling the fields does not call
    // apply.
    for (int i = 0; i < 4; ++i)
        setText(i, canonicalText(bounds[i]));
}

void WindowEditor::modelChanged(ChangeSet changes)
{
    if (!changes.has(Part::graph))
        return;
    // Only a window that differs from the last one seen rewrites the fields, so
    // storing an equal window keeps the text as typed.
    if (model_.window() == shownWindow_)
        return;
    shownWindow_ = model_.window();
    sync();
}

void WindowEditor::showValidation()
{
    validationLabel_->setText(validation_ ? QString::fromStdString(*validation_) : QString());
    validationLabel_->setVisible(validation_.has_value());
}

} // namespace kx57
