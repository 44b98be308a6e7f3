/*
 * Shows the stored programs as a page of text items and lets a click choose one. items() builds
 * the whole page from the model on each call, and painting, texts() and both mouse handlers go
 * through it, so what is drawn and what can be clicked agree. Positions are in unscaled units: the
 * painter is scaled up and mouse positions are scaled down to meet them. follow() only decides
 * whether a repaint is due.
 */
#include "app/face/BasicLibraryLCDView.h"

#include "app/face/LCDColumn.h"
#include "app/model/AppModel.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kx57 {

BasicLibraryLCDView::BasicLibraryLCDView(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model)
{
    follow();
    connect(&model, &AppModel::changed, this, &BasicLibraryLCDView::follow);
}

void BasicLibraryLCDView::follow(ChangeSet changes)
{
    if (!model_ || !changes.has(Part::library))
        return;
    Look now;
    now.names.reserve(model_->programs().size());
    // Ids are kept beside the names, so replacing a program by another of the same name still
    // counts as a change.
    for (const TIBasicProgram& program : model_->programs())
        now.names.emplace_back(program.id, program.name);
    now.selected = model_->selectedProgram();
    if (Styling::remember(shown_, std::optional<Look>(std::move(now))))
        update();
}

void BasicLibraryLCDView::setScale(qreal scale)
{
    scale_ = scale > 0 ? scale : 1;
    update();
}

std::vector<std::pair<std::size_t, TIBasicProgram>> BasicLibraryLCDView::visiblePrograms() const
{
    std::vector<std::pair<std::size_t, TIBasicProgram>> result;
    if (!model_)
        return result;
    const auto& programs = model_->programs();
    std::size_t start = 0;
    if (const auto& selected = model_->selectedProgram()) {
        const auto found = std::find_if(programs.begin(), programs.end(),
                                        [&](const TIBasicProgram& program) { return program.id == *selected; });
        if (found != programs.end()) {
            const auto index = std::size_t(found - programs.begin());
            // Puts the selection on the last visible row once it lies beyond the first page: index
            // 7 starts the list at 2 and shows 2 to 7, while index 5 or less starts at 0. A
            // selected id that is not in the library also leaves the start at 0.
            start = index >= visibleRows - 1 ? index - (visibleRows - 1) : 0;
        }
    }
    for (std::size_t i = start; i < programs.size() && result.size() < visibleRows; ++i)
        result.emplace_back(i, programs[i]);
    return result;
}

std::vector<LCDText> BasicLibraryLCDView::items() const
{
    std::vector<LCDText> items;
    if (!model_)
        return items;
    const double width = this->width() / scale_;
    LCDColumn column(items, 0, 0, width, 4);
    column.add(QStringLiteral("PRGM  EXEC"), Fonts::mono(14, QFont::Bold));
    column.skip(2);
    if (model_->programs().empty()) {
        column.skip(15);
        column.add(QStringLiteral("NO PROGRAMS"), Fonts::mono(14, QFont::Medium));
        column.skip(15);
        column.add(QStringLiteral("Create in studio →"), Fonts::mono(11));
        return items;
    }
    QPointer<AppModel> model = model_;
    for (const auto& [position, program] : visiblePrograms()) {
        const QString text = QString::number(position + 1) + QStringLiteral(":") + QString::fromStdString(program.name);
        LCDText& row = column.add(text, Fonts::mono(14, QFont::Medium), 1, true);
        // A 3-pixel margin left and right of the text.
        row.lines = {LCDText::elided(text, row.font, width - 6)};
        if (model_->selectedProgram() == program.id) {
            row.background = Palette::lcdInk();
            row.color = Palette::lcd();
        }
        // The action holds its own copy of the id and a weak pointer to the model, so it does not
        // depend on this loop's program copies and does nothing once the model is gone.
        const Uuid id = program.id;
        row.action = [model, id] {
            if (model)
                model->setSelectedProgram(id);
        };
    }
    column.skip(2);
    column.add(QStringLiteral("↑↓ SELECT  ENTER"), Fonts::mono(10)).opacity = 0.65;
    return items;
}

QStringList BasicLibraryLCDView::texts() const
{
    QStringList result;
    for (const LCDText& item : items())
        result << item.text;
    return result;
}

void BasicLibraryLCDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale_, scale_);
    for (LCDText item : items()) {
        if (item.action) {
            // Rows: the text 3 pixels in from both ends of the full-width band.
            if (item.background.alpha() > 0)
                painter.fillRect(item.rect, item.background);
            // The band has been filled at full width by now, so the background is cleared before
            // the rectangle narrows to the text. The loop works on copies of the items, which
            // makes these edits harmless to the list.
            item.background = Qt::transparent;
            item.rect.adjust(3, 0, -3, 0);
        }
        item.paint(painter, Palette::lcdInk());
    }
}

void BasicLibraryLCDView::mousePressEvent(QMouseEvent* event)
{
    // Rows take their clicks; the rest of the page is the face's, which ends
    // text editing.
    const QPointF at = event->position() / scale_;
    // Accepting the press makes this widget the one that gets the release; an ignored press passes
    // to the parent.
    for (const LCDText& item : items())
        if (item.action && item.rect.contains(at))
            return event->accept();
    event->ignore();
}

void BasicLibraryLCDView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position() / scale_;
    for (const LCDText& item : items()) {
        // The row under the release point counts, not the one pressed: a drag from one row to
        // another selects the second.
        if (item.action && item.rect.contains(at)) {
            item.action();
            return;
        }
    }
}

} // namespace kx57
