/*
 * Paints the program's character screen from the model, one character to a cell. The model's
 * change signal runs follow(), which copies the screen, the waiting row and the typed answer into
 * shown_ and asks for a repaint when that copy has changed. Painting reads the model afresh
 * through displayRow(), so shown_ serves to detect changes and to build the accessible text.
 */
#include "app/face/BasicLCDView.h"

#include "app/model/AppModel.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "base/IndexedText.h"

#include <QPainter>

namespace kx57 {

BasicLCDView::BasicLCDView(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model)
{
    setAccessibleName(QStringLiteral("TI-BASIC screen"));
    follow();
    connect(&model, &AppModel::changed, this, &BasicLCDView::follow);
}

void BasicLCDView::follow(ChangeSet changes)
{
    if (!model_ || !changes.has(Part::runner))
        return;
    Look now{model_->basicScreen(), model_->basicInputRow(), {}};
    if (now.inputRow)
        now.input = model_->basicInput();
    // Worked out before remember(), because `now` is moved into that call and shown_ is read as
    // the new look after it.
    const bool screenChanged = !shown_ || shown_->screen != now.screen;
    if (!Styling::remember(shown_, std::optional<Look>(std::move(now))))
        return;
    if (screenChanged) {
        QString joined;
        const auto& screen = shown_->screen;
        for (std::size_t i = 0; i < screen.size(); ++i)
            joined += (i ? QStringLiteral("\n") : QString()) + QString::fromStdString(screen[i]);
        setAccessibleDescription(joined);
    }
    update();
}

void BasicLCDView::setScale(qreal scale)
{
    scale_ = scale > 0 ? scale : 1;
    update();
}

std::string BasicLCDView::displayRow(long long row) const
{
    if (!model_)
        return {};
    const auto& screen = model_->basicScreen();
    const bool valid = row >= 0 && row < static_cast<long long>(screen.size());
    if (!valid)
        return {};
    const std::string& text = screen[std::size_t(row)];
    if (model_->basicInputRow() && *model_->basicInputRow() == row) {
        // The cursor counts as a character: a 10-character row with 8 typed makes 19, so the first
        // 3 are dropped and 16 remain. offset() turns that character count into a byte position
        // for substr().
        const std::string line = text + model_->basicInput() + "▌";
        const IndexedText characters(line);
        if (characters.size() <= std::size_t(columns))
            return line;
        const std::size_t drop = characters.size() - std::size_t(columns);
        return std::string(line.substr(characters.offset(drop)));
    }
    return std::string(text.substr(0, IndexedText::prefixSize(text, columns)));
}

void BasicLCDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale_, scale_);
    // In unscaled units, as the painter is already scaled: a widget 640 wide at scale 2 gives
    // cells of 20.
    const double cell = width() / scale_ / columns;
    painter.setFont(Fonts::mono(16, QFont::Medium));
    painter.setPen(Palette::lcdInk());
    for (int r = 0; r < rows; ++r) {
        const std::string row = displayRow(r);
        const IndexedText characters(row);
        for (std::size_t c = 0; c < characters.size() && c < std::size_t(columns); ++c)
            painter.drawText(QRectF(c * cell, r * rowHeight, cell, rowHeight), Qt::AlignCenter,
                             QString::fromUtf8(characters[c].data(), qsizetype(characters[c].size())));
    }
}

} // namespace kx57
