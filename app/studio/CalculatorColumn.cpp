#include "app/studio/CalculatorColumn.h"

#include "app/face/CalculatorView.h"
#include "app/paint/PaintCache.h"
#include "app/paint/WholePicture.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/widgets/StatusDot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx57 {

namespace {

// Holds the calculator face at its own size, scaled down uniformly to fit
// and centred.
class FaceArea : public QWidget {
public:
    FaceArea(CalculatorView* face, QWidget* parent) : QWidget(parent), face_(face)
    {
        face_->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(1, 1);
    }
    QSize sizeHint() const override { return {442, 913}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        face_->setScale(CalculatorColumn::faceScale(width(), height()));
        const QSize size = face_->sizeHint();
        face_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                           size.height());
    }

private:
    CalculatorView* face_;
};

// The column's surface: header, face area and footer on the paper, with the
// face's drop shadow painted behind them all, since it reaches past the face
// area.
class ColumnSurface : public QWidget {
public:
    using QWidget::QWidget;
    CalculatorView* face = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!face || !face->isVisible())
            return;
        QPainter painter(this);
        // The face hides the shadow but at its rounded corners and its
        // antialiased rim.
        const QRect body = QRect(face->mapTo(this, QPoint(0, 0)), face->size()).adjusted(1, 1, -1, -1);
        const int corner = int(std::ceil(34 * face->scale()));
        QRegion visible(rect());
        visible -= QRegion(body.adjusted(0, corner, 0, -corner)) + QRegion(body.adjusted(corner, 0, -corner, 0));
        painter.setClipRegion(visible);
        // Only the shadow's own box is kept, whatever the column's size.
        const QRectF faceRect(face->mapTo(this, QPoint(0, 0)), QSizeF(face->size()));
        const QRect box = CalculatorView::shadowBox(faceRect).toAlignedRect();
        shadow_.paint(painter, *this, box, face->scale(), 0, [this, faceRect](QPainter& shadow) {
            CalculatorView::paintShadow(shadow, faceRect, face->naturalHeight());
        });
    }

private:
    PaintCache shadow_;
};

} // namespace

CalculatorColumn::CalculatorColumn(AppModel& model, QWidget* parent) : QWidget(parent)
{
    // The window's layout places the column on every resize of the window,
    // which would drop the surface's picture; the column places its surface
    // only when its own size changes.
    setAttribute(Qt::WA_OpaquePaintEvent); // the surface covers it
    auto* holder = new QVBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    auto* surface = new ColumnSurface(this);
    holder->addWidget(surface);
    surface->setAutoFillBackground(true);
    new WholePicture(*surface);
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(surface);
    header->setFixedHeight(40);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(27, 0, 27, 0);
    headerLayout->addWidget(Styling::label(QStringLiteral("THE ORIGINAL, REIMAGINED"),
                                           Fonts::tracked(Fonts::mono(9, QFont::DemiBold), 1.6), Palette::muted(), header));
    headerLayout->addStretch(1);
    toggle_ = new QToolButton(header);
    toggle_->setAutoRaise(true);
    toggle_->setFont(Fonts::system(14));
    toggle_->setToolTip(QStringLiteral("Toggle scientific studio"));
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setFocusPolicy(Qt::NoFocus);
    QPalette togglePalette = toggle_->palette();
    togglePalette.setColor(QPalette::ButtonText, Palette::muted());
    toggle_->setPalette(togglePalette);
    headerLayout->addWidget(toggle_);
    layout->addWidget(header);

    face_ = new CalculatorView(model);
    surface->face = face_;
    layout->addWidget(new FaceArea(face_, surface), 1);

    auto* footer = new QWidget(surface);
    footer->setFixedHeight(29);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(7);
    footerLayout->addStretch(1);
    footerLayout->addWidget(new StatusDot(5, QColor(117, 139, 112), footer));
    footerLayout->addWidget(Styling::label(QStringLiteral("LOCAL. PERSONAL. LIMITLESS."),
                                           Fonts::tracked(Fonts::mono(8, QFont::Medium), 1.5), Palette::muted(), footer));
    footerLayout->addStretch(1);
    layout->addWidget(footer);
}

double CalculatorColumn::faceScale(double width, double height)
{
    // A face area squeezed to nothing still draws the face, tiny.
    return std::max(0.01, std::min({(width - 48) / 390, (height - 18) / 895, 1.0}));
}

} // namespace kx57
