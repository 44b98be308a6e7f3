/*
 * Builds the calculator's face: it creates the screen, keys and pad as child widgets, lays them
 * out once in unscaled units, and paints the body, labels and hint around them. layoutFace() fixes
 * the rectangles and the height; setScale() turns them into widget geometry, while the paint
 * methods use them unchanged under a scaled painter. The surface is drawn through a picture cache
 * shared by paintEvent() and backdrop(). Shortcut badges go on a separate layer above the
 * children, and the drop shadow is a static image painted by the caller through paintShadow().
 * Model changes lead to repaints, never to a new layout.
 */
#include "app/face/CalculatorView.h"

#include "app/face/CalculatorKeyButton.h"
#include "app/face/DirectionPad.h"
#include "app/face/LCDView.h"
#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "app/paint/ShadowBlur.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Symbols.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx57 {

namespace {

constexpr double sidePadding = 23;
constexpr double topPadding = 15;
constexpr double bottomPadding = 19;
constexpr double stackSpacing = 13;
constexpr double innerWidth = CalculatorView::faceWidth - 2 * sidePadding; // 344
constexpr double keySpacing = 9;
constexpr double labelHeight = 9;
constexpr double labelGap = 3;
constexpr double bezelHeight = 238;
constexpr double editingHeight = 102;
constexpr double editingLeftWidth = 202;
constexpr double gridRowSpacing = 7;

QFont brandFont() { return Fonts::tracked(Fonts::rounded(30, QFont::Black), -1.5); }
QFont brandSubFont() { return Fonts::tracked(Fonts::system(8, QFont::Bold), 2); }
QFont editionFont() { return Fonts::tracked(Fonts::mono(8, QFont::Bold), 1.2); }
QFont hintFont() { return Fonts::tracked(Fonts::mono(8, QFont::Medium), 1); }
QFont hintKeyFont() { return Fonts::mono(7, QFont::DemiBold); }
QFont labelFont() { return Fonts::system(7, QFont::Medium); }
QFont badgeFont() { return Fonts::mono(CalculatorView::badgeFontSize, QFont::Bold); }

// Draws text on one line in `rect`, shrunk down to `minimumScale` when it does
// not fit.
void drawFitted(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text, QFont font,
                double minimumScale)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > rect.width() && natural > 0) {
        // A rectangle narrower than minimumScale allows leaves the text too wide for it: at 0.7,
        // text 100 wide in 50 is drawn about 70 wide. The size is cut to a whole pixel and kept at
        // 1 or more. The font must be sized in pixels.
        const double factor = std::max(minimumScale, rect.width() / natural);
        font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
    }
    painter.setFont(font);
    painter.drawText(rect, alignment | Qt::TextSingleLine, text);
}

// Declared early because the constructor and destructor call them, while their definitions need
// the shadow shape further down.
void prepareShadow(double naturalHeight);
void finishShadow();

// Draws the face's badges above every child.
class BadgeLayer : public QWidget {
public:
    explicit BadgeLayer(CalculatorView* face) : QWidget(face), face_(face)
    {
        // The layer covers the whole face, so without this it would take the clicks meant for the
        // keys and the pad below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keeps Qt from filling the layer's background, which would hide the face wherever there
        // is no badge.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Leaves before the cache is touched, so the cache only has to hold the picture with the
        // badges shown, and one look number is enough.
        if (!face_->badgesShown())
            return;
        QPainter painter(this);
        cache_.paint(painter, *this, face_->scale(), 0, [this](QPainter& badges) { face_->paintBadges(badges); });
    }

private:
    CalculatorView* face_;
    PaintCache cache_;
};

} // namespace

CalculatorView::CalculatorView(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model)
{
    lcd_ = new LCDView(model, this);
    // The keys must be created in this order, graph, editing, then the grid: layoutFace() takes
    // them from buttons_ by position, not by id.
    for (const CalculatorKey& key : Keys::graph())
        keyView(key, true);
    for (const CalculatorKey& key : Keys::editing())
        keyView(key, true);
    pad_ = new DirectionPad(model, this);
    for (const auto& row : Keys::rows())
        for (const CalculatorKey& key : row)
            keyView(key, false);
    // Over the face, the screen, keys and pad paint every pixel of their
    // pictures, which start from the face's own: the face needs no repaint
    // under them.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setAttribute(Qt::WA_OpaquePaintEvent);
    // Created after the loop above, so that it is not marked opaque: it paints only the badges and
    // leaves the rest of its area untouched.
    badges_ = new BadgeLayer(this);
    setAccessibleName(QStringLiteral("Calculator"));
    layoutFace();
    // Needs the height that layoutFace() has just worked out, as does setScale() below, which also
    // needs the columns and the badge layer to exist.
    prepareShadow(height_);
    setScale(1);
    // Recorded before the signal is connected, so that the first change is compared with the state
    // the face was built in.
    shownShortcuts_ = model.shortcutsVisible();
    shownSecond_ = model.second();
    shownAlpha_ = model.alpha();
    connect(&model, &AppModel::changed, this, &CalculatorView::follow);
}

CalculatorView::~CalculatorView()
{
    finishShadow();
}

void CalculatorView::follow(ChangeSet changes)
{
    if (!model_ || !changes.has(Part::calculator))
        return;
    // Everything else the face draws is fixed; the screen follows on its own.
    if (model_->shortcutsVisible() != shownShortcuts_) {
        shownShortcuts_ = model_->shortcutsVisible();
        // Both need it: the face for the wording of its hint, the layer for the badges themselves.
        update();
        badges_->update();
    }
    // `shown` refers to the member passed in, so the new state is stored for the next comparison
    // and a key is repainted only when its own light changes.
    const auto relight = [this](bool lit, bool& shown, KeyId id) {
        if (lit == shown)
            return;
        shown = lit;
        if (CalculatorKeyButton* button = keyButton(id))
            button->update();
    };
    relight(model_->second(), shownSecond_, KeyId::second);
    relight(model_->alpha(), shownAlpha_, KeyId::alpha);
}

QSize CalculatorView::sizeHint() const { return QSize(qRound(faceWidth * scale_), qRound(height_ * scale_)); }

CalculatorKeyButton* CalculatorView::keyView(const CalculatorKey& key, bool small)
{
    // Uses the model without a check, so it may run only while the model exists, as it does in the
    // constructor. The face is the button's parent and deletes it; buttons_ and byKey_ merely
    // point to it.
    auto* button = new CalculatorKeyButton(*model_, key, small, this);
    buttons_.push_back(button);
    byKey_[keyIndex(key.keyId)] = button;
    return button;
}

CalculatorKeyButton* CalculatorView::keyButton(const QString& title) const
{
    // Searches in creation order, so if two keys share a title the first one made is returned. An
    // unknown title gives null.
    for (CalculatorKeyButton* button : buttons_)
        if (QString::fromStdString(button->key().title) == title)
            return button;
    return nullptr;
}

// Drops the joining plus sign: "Ctrl+" becomes "Ctrl".
QString CalculatorView::hintKeyText() { return CalculatorKeyButton::modifierPrefix().chopped(1); }

QString CalculatorView::hintText() const
{
    return model_ && model_->shortcutsVisible() ? QStringLiteral("SHORTCUTS REVEALED")
                                                : QStringLiteral("HOLD TO REVEAL SHORTCUTS");
}

void CalculatorView::layoutFace()
{
    columns_.clear();
    // y runs down the face in unscaled units, and each block leaves it at the top of the next one.
    // What it reaches at the end, bottom padding included, is the face's height.
    double y = topPadding;

    const QFontMetricsF brand(brandFont());
    const QFontMetricsF sub(brandSubFont());
    // The 7 above the brand and the 3 between its two lines are used again by paintSurface() when
    // it places the text, so they have to change together.
    brand_ = QRectF(sidePadding, y, innerWidth, 7 + brand.height() + 3 + sub.height());
    y = brand_.bottom() + stackSpacing;

    bezel_ = QRectF(sidePadding, y, innerWidth, bezelHeight);
    y = bezel_.bottom() + stackSpacing;

    const double smallColumn = labelHeight + labelGap + CalculatorKeyButton::smallCapHeight;
    const double normalColumn = labelHeight + labelGap + CalculatorKeyButton::normalCapHeight;
    std::size_t next = 0;
    auto place = [&](double x, double top) {
        // Takes the next button in creation order without a range check. The calls below must
        // therefore ask for exactly as many keys, in the same order, as the constructor made. The
        // first rectangle covers label and cap, the second the cap alone.
        CalculatorKeyButton* button = buttons_[next++];
        const QRectF rect(x, top, CalculatorKeyButton::columnWidth, labelHeight + labelGap + button->capHeight());
        const QRectF cap(x, top + labelHeight + labelGap, CalculatorKeyButton::columnWidth, button->capHeight());
        columns_.push_back(Column{button, rect, cap});
    };
    auto rowStart = [](std::size_t count, double left, double width) {
        // Five keys use 5 × 61.6 + 4 × 9 = 344, the full inner width, so they start at the left
        // edge. A shorter row is centred, and one wider than its space sticks out equally on both
        // sides. The count must be at least 1, as it is unsigned and count - 1 would wrap.
        const double used = count * CalculatorKeyButton::columnWidth + (count - 1) * keySpacing;
        return left + (width - used) / 2;
    };

    // Graph-key row.
    double x = rowStart(Keys::graph().size(), sidePadding, innerWidth);
    for (std::size_t i = 0; i < Keys::graph().size(); ++i)
        place(x + i * (CalculatorKeyButton::columnWidth + keySpacing), y);
    y += smallColumn + stackSpacing;

    // Editing block: two rows of three beside the pad, top-aligned with each
    // other; together they sit centred in the block's fixed height.
    const double keysHeight = 2 * smallColumn + keySpacing;
    const double padHeight = 10 + DirectionPad::diameter;
    const double block = y + (editingHeight - std::max(keysHeight, padHeight)) / 2;
    for (int row = 0; row < 2; ++row) {
        x = rowStart(3, sidePadding, editingLeftWidth);
        for (int i = 0; i < 3; ++i)
            place(x + i * (CalculatorKeyButton::columnWidth + keySpacing), block + row * (smallColumn + keySpacing));
    }
    const double padLeft = sidePadding + editingLeftWidth + 12;
    const double padWidth = innerWidth - editingLeftWidth - 12;
    // The pad starts 10 below the tops of the key labels, which is the 10 counted in padHeight,
    // and is centred in the width left beside the keys.
    padRect_ = QRectF(padLeft + (padWidth - DirectionPad::diameter) / 2, block + 10, DirectionPad::diameter,
                      DirectionPad::diameter);
    y += editingHeight + stackSpacing;

    // Key grid.
    for (std::size_t row = 0; row < Keys::rows().size(); ++row) {
        x = rowStart(Keys::rows()[row].size(), sidePadding, innerWidth);
        for (std::size_t i = 0; i < Keys::rows()[row].size(); ++i)
            place(x + i * (CalculatorKeyButton::columnWidth + keySpacing), y);
        // A grid row takes 9 + 3 + 31 = 43, with 7 more between rows. The last row adds no gap of
        // its own, because the stack spacing follows it.
        y += normalColumn + (row + 1 < Keys::rows().size() ? gridRowSpacing : 0);
    }
    y += stackSpacing;

    const QFontMetricsF hint(hintFont());
    hint_ = QRectF(sidePadding, y, innerWidth, 4 + std::max(hint.height(), 9.0));
    y = hint_.bottom() + bottomPadding;
    height_ = y;
}

void CalculatorView::setScale(qreal scale)
{
    scale_ = scale > 0 ? scale : 1;
    // The size has to be set before the badge layer is placed, since that takes its geometry from
    // rect().
    setFixedSize(qRound(faceWidth * scale_), qRound(height_ * scale_));
    auto scaled = [this](const QRectF& r) {
        return QRect(qRound(r.x() * scale_), qRound(r.y() * scale_), qRound(r.width() * scale_),
                     qRound(r.height() * scale_));
    };
    lcd_->setScale(scale_);
    lcd_->setGeometry(scaled(bezel_.adjusted(9, 9, -9, -9)));
    pad_->setScale(scale_);
    pad_->move(scaled(padRect_).topLeft());
    for (const Column& column : columns_) {
        column.button->setScale(scale_);
        // The button is larger than its cap by these margins, and its painting moves in by the
        // same left and top margins, so the cap lands on column.cap. Changing a margin moves both
        // together.
        column.button->setGeometry(scaled(column.cap.adjusted(-CalculatorKeyButton::sideMargin,
                                                               -CalculatorKeyButton::topMargin,
                                                               CalculatorKeyButton::sideMargin,
                                                               CalculatorKeyButton::bottomMargin)));
    }
    badges_->setGeometry(rect());
    // Keeps the badges on top of their siblings: a badge reaches above and to the right of its
    // cap, over neighbouring widgets.
    badges_->raise();
    updateGeometry();
    update();
}

void CalculatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    cache_.paint(painter, *this, scale_, surfaceLook(), [this](QPainter& surface) { paintSurface(surface); });
}

// Tells the surface's two cached pictures apart. Shortcut visibility is the one model state
// paintSurface() depends on, through hintText(); anything else it came to depend on would have to
// be part of this number, or a stale picture could be shown.
int CalculatorView::surfaceLook() const { return model_ && model_->shortcutsVisible() ? 1 : 0; }

const QPixmap& CalculatorView::backdrop()
{
    // Passes the same cache, scale, look and drawing code as paintEvent(), so the picture handed
    // out matches the face on the screen.
    return cache_.picture(*this, scale_, surfaceLook(), [this](QPainter& surface) { paintSurface(surface); });
}

void CalculatorView::paintSurface(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale_, scale_);

    // The device body.
    const QRectF body(0, 0, faceWidth, height_);
    QPainterPath shape;
    shape.addRoundedRect(body, 34, 34);
    QLinearGradient fill(body.topLeft(), body.bottomRight());
    fill.setColorAt(0, QColor(72, 78, 80));
    fill.setColorAt(0.5, QColor(49, 55, 57));
    fill.setColorAt(1, QColor(41, 47, 49));
    painter.fillPath(shape, fill);
    QPainterPath rim;
    // Inset by 0.75, half the pen's 1.5, with the radius cut from 34 to 33.25, so that the stroke
    // stays inside the body's outline.
    rim.addRoundedRect(body.adjusted(0.75, 0.75, -0.75, -0.75), 33.25, 33.25);
    QLinearGradient rimFill(body.topLeft(), body.bottomRight());
    rimFill.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.25f));
    rimFill.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.55f));
    painter.strokePath(rim, QPen(QBrush(rimFill), 1.5));

    // Brand strip.
    const QFont brand = brandFont();
    const QFontMetricsF brandMetrics(brand);
    const QRectF strip = brand_.adjusted(5, 7, -5, 0);
    // Text drawn at a point sits on its baseline, so the ascent is added to the top. The first
    // edition line shares this baseline with the brand, and the second falls one line spacing
    // lower.
    const double baseline = strip.top() + brandMetrics.ascent();
    painter.setFont(brand);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
    painter.drawText(QPointF(strip.left(), baseline), QStringLiteral("KX–57"));
    const QFont sub = brandSubFont();
    painter.setFont(sub);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.43f));
    painter.drawText(QPointF(strip.left(), strip.top() + brandMetrics.height() + 3 + QFontMetricsF(sub).ascent()),
                     QStringLiteral("GRAPHING CALCULATOR"));
    const QFont edition = editionFont();
    const QFontMetricsF editionMetrics(edition);
    painter.setFont(edition);
    painter.setPen(QColor(184, 197, 172));
    const QString lines[] = {QStringLiteral("PYTHON"), QStringLiteral("EDITION")};
    for (int i = 0; i < 2; ++i) {
        const double width = editionMetrics.horizontalAdvance(lines[i]);
        painter.drawText(QPointF(strip.right() - width, baseline + i * editionMetrics.lineSpacing()), lines[i]);
    }

    // The screen's bezel.
    QPainterPath bezel;
    bezel.addRoundedRect(bezel_, 12, 12);
    painter.fillPath(bezel, QColor(30, 35, 36));
    QPainterPath bezelRim;
    bezelRim.addRoundedRect(bezel_.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    painter.strokePath(bezelRim, QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));

    // Label lines: the 2nd label at the left, the ALPHA character at the right.
    for (const Column& column : columns_) {
        const CalculatorKey& key = column.button->key();
        const QRectF line(column.rect.left() + 2, column.rect.top(), column.rect.width() - 4, labelHeight);
        const QString second = QString::fromStdString(key.second);
        const QString alpha = QString::fromStdString(key.alpha);
        const QFont font = labelFont();
        const double alphaWidth = alpha.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(alpha);
        // The ALPHA character gets its room first and the 2nd label shrinks into the rest. On a
        // line of 61.6 - 4 = 57.6, a character 5 wide leaves 51.6 after the one-pixel gap.
        const double secondRoom = std::max(0.0, line.width() - alphaWidth - 1);
        painter.setPen(QColor(225, 197, 110));
        drawFitted(painter, QRectF(line.left(), line.top(), secondRoom, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   second, font, 0.7);
        painter.setPen(QColor(151, 187, 161));
        drawFitted(painter, QRectF(line.right() - std::min(alphaWidth, line.width()), line.top(),
                                   std::min(alphaWidth, line.width()), line.height()),
                   Qt::AlignRight | Qt::AlignVCenter, alpha, font, 0.7);
    }

    // Shortcut hint: the modifier that reveals the badges, as a small key cap
    // naming it as the badges do, then the text.
    const QColor hintColor = QColor::fromRgbF(1, 1, 1, 0.32f);
    const QFont hint = hintFont();
    const QString text = hintText();
    const QFont capFont = hintKeyFont();
    const QString capText = hintKeyText();
    const QSizeF cap(QFontMetricsF(capFont).horizontalAdvance(capText) + 6, 11);
    const double textWidth = QFontMetricsF(hint).horizontalAdvance(text);
    // Cap, gap of 5 and text are measured as one piece, so that the pair is centred together. It
    // is measured anew for each picture, because the two hint texts differ in length.
    const double total = cap.width() + 5 + textWidth;
    const QRectF row(hint_.left() + (hint_.width() - total) / 2, hint_.top() + 4, total, hint_.height() - 4);
    const QRectF capRect(row.left(), row.center().y() - cap.height() / 2, cap.width(), cap.height());
    painter.setPen(QPen(hintColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capRect.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    painter.setFont(capFont);
    painter.drawText(capRect, Qt::AlignCenter | Qt::TextSingleLine, capText);
    painter.setFont(hint);
    painter.setPen(hintColor);
    painter.drawText(QRectF(row.left() + cap.width() + 5, row.top(), textWidth + 2, row.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
}

CalculatorView::BadgeLayout CalculatorView::badgeLayout(const CalculatorKey& key)
{
    BadgeLayout layout;
    layout.prefix = CalculatorKeyButton::modifierPrefix();
    layout.shortcut = QString::fromStdString(key.shortcut);
    const QFont font = badgeFont();
    // A key symbol (⌫, ↩) is squeezed into one narrow cell of the fixed-pitch
    // font: it is drawn from the sans font, larger, so that it reads.
    bool symbol = false;
    for (const QChar c : layout.shortcut)
        symbol = symbol || c.unicode() > 0x7f;
    layout.prefixFont = font;
    layout.shortcutFont = symbol ? Fonts::system(font.pixelSize() * symbolEnlargement, QFont::Bold) : font;
    // Besides returning the total, this stores prefixWidth, which paintBadges() uses to place the
    // shortcut. It must run again after every font change, or the two parts would overlap or drift
    // apart.
    auto measure = [&layout] {
        layout.prefixWidth = QFontMetricsF(layout.prefixFont).horizontalAdvance(layout.prefix);
        // Symbols in a fixed-pitch font may reach past their advance.
        const QFontMetricsF shortcut(layout.shortcutFont);
        return layout.prefixWidth + std::max(shortcut.horizontalAdvance(layout.shortcut),
                                             shortcut.tightBoundingRect(layout.shortcut).right());
    };
    // The badge is never wider than its key: a little too wide, it is set
    // tighter at the common size; much too wide, it is set smaller.
    const double room = CalculatorKeyButton::columnWidth - 2 * badgePaddingX;
    const double natural = measure();
    if (natural > room) {
        // Advances land on whole pixels, so a spacing is tried until one fits.
        const auto letters = static_cast<double>(layout.prefix.size() + layout.shortcut.size());
        // Starts from an equal share of the excess: 3 pixels too many over the 6 characters of
        // "Ctrl+A" begins at 0.5 each and grows by 0.05 until the text fits. If the first share
        // already exceeds the maximum, the loop does not run. The prefix is never empty, so the
        // division is sound.
        for (double tighter = (natural - room) / letters; tighter <= maximumBadgeTightening; tighter += 0.05) {
            layout.prefixFont.setLetterSpacing(QFont::AbsoluteSpacing, -tighter);
            layout.shortcutFont.setLetterSpacing(QFont::AbsoluteSpacing, -tighter);
            if (measure() <= room)
                break;
        }
    }
    if (measure() > room) {
        // Tightening was not enough, so it is undone before the fonts shrink: the factor comes
        // from `natural`, which was measured without any spacing. Cutting to whole pixels rounds
        // the sizes down, towards fitting.
        layout.prefixFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        layout.shortcutFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        const double factor = room / natural;
        layout.prefixFont.setPixelSize(std::max(1, int(layout.prefixFont.pixelSize() * factor)));
        layout.shortcutFont.setPixelSize(std::max(1, int(layout.shortcutFont.pixelSize() * factor)));
    }
    const double width = measure();
    // The height comes from the common badge font, not from the enlarged or shrunken ones, so the
    // badges of all keys are equally high.
    layout.size = QSizeF(width + 2 * badgePaddingX, QFontMetricsF(font).height() + 6);
    return layout;
}

bool CalculatorView::badgesShown() const { return model_ && model_->shortcutsVisible(); }

QRectF CalculatorView::shadowBox(const QRectF& face)
{
    // The face may be drawn at any size, so the offsets follow its width. At natural size the box
    // reaches shadowReach beyond the face on each side and is then moved down by 18; at half size
    // it moves by 9.
    const double scale = face.width() / faceWidth;
    return face.adjusted(-shadowReach * scale, (18 - shadowReach) * scale, shadowReach * scale,
                         (18 + shadowReach) * scale);
}

namespace {

// The face's shadow at full size, with room for the blur on every side.
ShadowBlur::Shape shadowShape(double naturalHeight)
{
    ShadowBlur::Shape shape;
    // Rounded up because an image has whole pixels; rounding down could cut off the edge of the
    // blur.
    shape.size = QSize(int(std::ceil(CalculatorView::faceWidth + 2 * CalculatorView::shadowReach)),
                       int(std::ceil(naturalHeight + 2 * CalculatorView::shadowReach)));
    shape.body =
        QRectF(CalculatorView::shadowReach, CalculatorView::shadowReach, CalculatorView::faceWidth, naturalHeight);
    // The same corner radius as the body in paintSurface(); a different one would let the shadow's
    // corners stand out from the face's.
    shape.radius = 34;
    shape.sigma = 10; // a blur radius of 20
    return shape;
}

// One shadow for every face of that height.
ShadowBlur& shadow()
{
    // Created on first use and shared by all faces, so it outlives each of them.
    static ShadowBlur kept;
    return kept;
}

// The shadow needs nothing but the face's height: it is made while the
// window is built, and the first paint picks it up.
void prepareShadow(double naturalHeight)
{
    // Both this and paintShadow() describe the shadow through shadowShape(), so the two requests
    // are equal as long as the heights passed in are.
    shadow().prepare(shadowShape(naturalHeight));
}

void finishShadow() { shadow().finish(); }

} // namespace

void CalculatorView::paintShadow(QPainter& painter, const QRectF& face, double naturalHeight)
{
    const QImage& image = shadow().shadow(shadowShape(naturalHeight));
    // Only the corner comes from shadowBox(). The size is the image's own, which may be a fraction
    // larger after rounding up, scaled by the same factor as the face so that the shadow is not
    // squeezed.
    const QRectF target(shadowBox(face).topLeft(), QSizeF(image.size()) * (face.width() / faceWidth));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(0.23);
    painter.drawImage(target, image);
    painter.restore();
}

void CalculatorView::paintBadges(QPainter& painter) const
{
    if (!badgesShown())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale_, scale_);
    for (const Column& column : columns_) {
        // Worked out from the key in unscaled units, since the painter carries the scale; the
        // cached picture spares repeating it on each paint.
        const BadgeLayout layout = badgeLayout(column.button->key());
        // Top-right corner 3 pixels right of and 14 above the cap's.
        const QRectF rect(column.cap.right() + 3 - layout.size.width(), column.cap.top() - 14, layout.size.width(),
                          layout.size.height());
        QPainterPath badge;
        badge.addRoundedRect(rect, 4.5, 4.5);
        painter.fillPath(badge, QColor(246, 231, 170));
        painter.setPen(Palette::ink());
        // Prefix and shortcut are drawn separately because their fonts can differ. The shortcut
        // begins where the measured prefix ends, and both are centred on the badge's height.
        const QRectF inner = rect.adjusted(badgePaddingX, 0, -badgePaddingX, 0);
        painter.setFont(layout.prefixFont);
        painter.drawText(QRectF(inner.left(), inner.top(), layout.prefixWidth, inner.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.prefix);
        painter.setFont(layout.shortcutFont);
        painter.drawText(QRectF(inner.left() + layout.prefixWidth, inner.top(), inner.width() - layout.prefixWidth,
                                inner.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shortcut);
    }
    // The pad is not among the columns, so its badge is added here, 40 below the pad's centre.
    DirectionPad::paintBadge(painter, padRect_.center() + QPointF(0, 40));
    painter.restore();
}

void CalculatorView::mousePressEvent(QMouseEvent* event)
{
    // A click on the face's own surface ends text editing and presses nothing.
    CalculatorKeyButton::endTextEditing();
    // The base class ignores the press, so it goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

} // namespace kx57
