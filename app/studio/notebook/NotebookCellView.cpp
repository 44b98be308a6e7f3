/*
 * Draws one notebook cell as a card: a header with the run button, a code editor with line
 * numbers, the text output and the plots. refresh carries the model's state into the widgets
 * whenever the notebook or the runner changes. Edits and clicks go the other way, to the model by
 * the cell's id. Beside the live card, shape and cardHeight reckon a card's height from the cell's
 * data alone, so they have to follow the same margins, fonts and skipping rules as the constructor
 * and showPlots.
 */
#include "app/studio/notebook/NotebookCellView.h"

#include "app/model/AppModel.h"
#include "app/studio/notebook/PlotPicture.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"
#include "app/widgets/CodeEditor.h"
#include "app/widgets/PythonTextView.h"
#include "app/widgets/RunHint.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StudioButtonStyle.h"
#include "app/widgets/WrappedTextView.h"
#include "bridge/PythonSession.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTextDocument>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace kx57 {

namespace {

const QColor editorBackground(252, 251, 248);
const QColor outputBackground(238, 239, 233);

// A band of the card. The card paints the bands' colours itself, clipped to
// its rounded shape, so that no band pokes out at the corners.
class Band : public QWidget {
public:
    Band(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}
    // Read by NotebookCellView::paintEvent; the band paints nothing itself.
    const QColor& colour() const { return colour_; }

private:
    QColor colour_;
};

// The line numbers beside the editor, each beside the first line of the
// paragraph it numbers, wherever wrapping and scrolling put that line.
class Gutter : public QWidget {
public:
    Gutter(PythonTextView* editor, QWidget* parent) : QWidget(parent), editor_(editor)
    {
        setFixedWidth(40);
        setFont(Fonts::mono(12));
        // updateRequest comes when the editor's text scrolls or needs repainting, so the numbers
        // follow it.
        connect(editor_, &QPlainTextEdit::updateRequest, this, [this] { update(); });
    }
    void setCount(std::size_t count)
    {
        if (count == count_)
            return;
        count_ = count;
        text_ = NotebookCellView::lineNumbers(count);
        update();
    }
    const QString& text() const { return text_; }

    std::vector<NotebookCellView::GutterNumber> numbers() const
    {
        std::vector<NotebookCellView::GutterNumber> result;
        // The editor's viewport and the gutter are not parent and child, so the offset between
        // them is taken through global coordinates.
        const QPoint origin = mapFromGlobal(editor_->viewport()->mapToGlobal(QPoint(0, 0)));
        for (const PythonTextView::BlockTop& block : editor_->visibleBlockTops()) {
            // Blocks count from 0. The editor may hold more blocks than setCount was last told of;
            // those get no number.
            if (block.number >= static_cast<int>(count_))
                break;
            result.push_back({block.number + 1, origin.y() + block.top, origin.y() + block.baseline});
        }
        return result;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Palette::withOpacity(Palette::muted(), 0.6));
        const QFontMetricsF metrics(font());
        for (const NotebookCellView::GutterNumber& number : numbers()) {
            // Relies on the numbers coming from top to bottom: the first one below the edge ends
            // the loop.
            if (number.top > height())
                break;
            const QString digits = QString::number(number.number);
            // Right-aligned to x = 35, five pixels short of the gutter's width of 40: digits 14
            // pixels wide start at x = 21. The y value is the text's baseline, not its top.
            painter.drawText(QPointF(35 - metrics.horizontalAdvance(digits), number.baseline), digits);
        }
    }

private:
    PythonTextView* editor_;
    std::size_t count_ = 0;
    QString text_;
};

// A plot image: as wide as the card, as tall as its proportions need, on white
// with 12 pixels around it. Only the picture at the size it is drawn is kept,
// decoded when first painted and again once a resize has settled.
class PlotImage : public QWidget {
public:
    PlotImage(QByteArray bytes, QSize natural, QWidget* parent)
        : QWidget(parent), bytes_(std::move(bytes)), natural_(natural)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Each start from a paint begins the 150 milliseconds anew, so a steady drag of the card's
        // edge leads to one decoding at the end and not one per step.
        redecode_.setSingleShot(true);
        redecode_.setInterval(150);
        QObject::connect(&redecode_, &QTimer::timeout, this, [this] {
            decode();
            update();
        });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightAt(natural_, width); }
    static int heightAt(QSize image, int width)
    {
        // For a 640 by 480 image at width 324, inner is 300 and the height is 24 + 300 * 480 / 640
        // = 249. Multiplying before dividing matters, as 480 / 640 alone is 0 in integers. Widths
        // up to 24 give just the 24 pixels of padding.
        const int inner = std::max(0, width - 24);
        return 24 + (image.width() > 0 ? inner * image.height() / image.width() : 0);
    }
    QSize sizeHint() const override { return natural_ + QSize(24, 24); }
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRect inner = rect().adjusted(12, 12, -12, -12);
        if (inner.isEmpty())
            return;
        const QSize fitted = natural_.scaled(inner.size(), Qt::KeepAspectRatio);
        // The first paint decodes at once. A later paint at another width draws the old picture
        // scaled to the new size and leaves the new decoding to the timer. After a failure nothing
        // is tried again.
        if (picture_.isNull() && !failed_)
            decode();
        else if (!failed_ && picture_.width() != shownWidth())
            redecode_.start();
        if (picture_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect target(inner.x() + (inner.width() - fitted.width()) / 2,
                           inner.y() + (inner.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, picture_);
    }

private:
    // The width in device pixels the picture is drawn at, never above its own.
    int shownWidth() const
    {
        // A 640 by 480 picture in a space of 300 by 225 takes 300 pixels at a device pixel ratio
        // of 1 and 600 at 2. At 3 it is held to 640, since going beyond the source would add no
        // detail.
        const QSize inner = rect().adjusted(12, 12, -12, -12).size();
        const int width = natural_.scaled(inner, Qt::KeepAspectRatio).width();
        return std::min(natural_.width(), int(std::ceil(width * devicePixelRatioF())));
    }
    void decode()
    {
        picture_ = PlotPicture::decode(bytes_, shownWidth());
        if (picture_.isNull()) {
            // Data past the header that does not decode draws nothing, as bytes that are no image.
            failed_ = true;
            // Queued because this can run inside paintEvent, where hiding the widget would change
            // its layout in the middle of painting. With the widget as context, the call is
            // dropped if the widget is deleted first.
            QMetaObject::invokeMethod(this, [this] { hide(); }, Qt::QueuedConnection);
        }
    }

    QByteArray bytes_;
    QSize natural_;
    QImage picture_;
    bool failed_ = false;
    QTimer redecode_;
};

} // namespace

namespace {

// The header band's children, made the same way for a card and for the
// measure of a card that is not built.
struct HeaderParts {
    QWidget* band;
    QLabel* number;
    QLabel* duration;
    QLabel* hint;
    QPushButton* run;
    QToolButton* menu;
};

HeaderParts makeHeader(QWidget* parent)
{
    HeaderParts parts{};
    parts.band = new Band(Palette::withOpacity(Qt::white, 0.55), parent);
    auto* header = new QHBoxLayout(parts.band);
    header->setContentsMargins(12, 9, 12, 9);
    header->setSpacing(7);
    parts.number = Styling::label(QString(), Fonts::mono(11, QFont::DemiBold), Palette::orange(), parts.band);
    header->addWidget(parts.number);
    header->addWidget(Styling::label(QStringLiteral("PYTHON"), Fonts::tracked(Fonts::mono(9, QFont::Medium), 1),
                                     Palette::muted(), parts.band));
    header->addStretch(1);
    parts.duration = Styling::label(QString(), Fonts::mono(10), Palette::muted(), parts.band);
    header->addWidget(parts.duration);
    parts.hint = new RunHint(Palette::muted(), parts.band);
    header->addWidget(parts.hint);
    parts.run = StudioButtonStyle::button(QStringLiteral("Run"), true, parts.band, "play.fill");
    header->addWidget(parts.run);
    parts.menu = new QToolButton(parts.band);
    parts.menu->setAutoRaise(true);
    parts.menu->setFixedWidth(15);
    parts.menu->setIcon(Symbols::icon("ellipsis", 12, Palette::ink()));
    parts.menu->setPopupMode(QToolButton::InstantPopup);
    parts.menu->setStyleSheet(
        QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    header->addWidget(parts.menu);
    return parts;
}

// Used both by the output widget and by measuredOutput; with two different fonts the reckoned
// height would not fit the text.
QFont outputFont()
{
    return Fonts::mono(12);
}

// These three are shared by the constructor, which lays the output out, and cardHeight, which
// reckons its height, so that the two agree.
constexpr int outputLineSpacing = 3;
constexpr int outputPadding = 15;
constexpr int outputSpacing = 9;

// The heights of the card's parts that do not depend on its cell, measured
// once on parts made for the purpose.
struct FixedHeights {
    int header;
    int eyebrow;
};

const FixedHeights& fixedHeights()
{
    // Runs once, on first use, and the result stays for the life of the program. It makes widgets,
    // so the application object has to exist by then.
    static const FixedHeights heights = [] {
        QWidget scratch;
        const HeaderParts header = makeHeader(&scratch);
        header.duration->setText(NotebookCellView::durationText(0));
        const int withDuration = header.band->sizeHint().height();
        // A hidden label drops out of the layout, so the second hint is the height without a
        // duration. The larger of the two serves for each card.
        header.duration->hide();
        const int without = header.band->sizeHint().height();
        const SectionEyebrow eyebrow(QStringLiteral("Output"));
        return FixedHeights{std::max(withDuration, without), eyebrow.sizeHint().height()};
    }();
    return heights;
}

} // namespace

NotebookCellView::NotebookCellView(AppModel& model, Uuid id, int number, QWidget* parent)
    : QWidget(parent), model_(model), id_(id), number_(number)
{
    auto* card = new QVBoxLayout(this);
    // One pixel inside the border drawn around the card.
    card->setContentsMargins(1, 1, 1, 1);
    card->setSpacing(0);

    // Header.
    const HeaderParts header = makeHeader(this);
    header_ = header.band;
    numberLabel_ = header.number;
    duration_ = header.duration;
    runHint_ = header.hint;
    run_ = header.run;
    menu_ = header.menu;
    // The header is as tall with its duration as without: the card's height
    // is reckoned without its state.
    header_->setFixedHeight(fixedHeights().header);
    connect(header.run, &QPushButton::clicked, this, &NotebookCellView::runOrStop);
    Styling::takeNoFocusFromClicks(menu_);
    auto* menu = new QMenu(menu_);
    delete_ = menu->addAction(QStringLiteral("Delete cell"));
    // The handlers go by id and not by position, since cells before this one can come and go.
    connect(delete_, &QAction::triggered, this, [this] { model_.deleteCell(id_); });
    menu_->setMenu(menu);
    card->addWidget(header_);

    rule_ = new Band(Palette::line(), this);
    rule_->setFixedHeight(1);
    card->addWidget(rule_);

    // Editor with its gutter.
    editorBand_ = new Band(editorBackground, this);
    auto* editorRow = new QHBoxLayout(editorBand_);
    editorRow->setContentsMargins(0, 0, 0, 0);
    editorRow->setSpacing(0);
    editor_ = new CodeEditor(CodeLanguage::python, editorBand_);
    gutter_ = new Gutter(editor_->textView(), editorBand_);
    editorRow->addWidget(gutter_);
    editor_->setEditable(true);
    {
        // The card paints the band behind the editor, inside its rounded corners.
        QPalette palette = editor_->textView()->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        editor_->textView()->setPalette(palette);
        editor_->textView()->viewport()->setAutoFillBackground(false);
    }
    editor_->setOnRun([this] { model_.runCell(id_); });
    editor_->setOnTextEdited([this](const std::string& text) {
        // A deleted cell drops the typing.
        if (cell())
            model_.setCellSource(id_, text);
    });
    editorRow->addWidget(editor_, 1, Qt::AlignTop);
    card->addWidget(editorBand_);

    // Text output.
    output_ = new Band(outputBackground, this);
    auto* output = new QVBoxLayout(output_);
    output->setContentsMargins(outputPadding, outputPadding, outputPadding, outputPadding);
    output->setSpacing(outputSpacing);
    output->addWidget(new SectionEyebrow(QStringLiteral("Output"), output_));
    outputText_ = new WrappedTextView(output_);
    outputText_->setFont(outputFont());
    outputText_->setLineSpacing(outputLineSpacing);
    Styling::setTextColour(outputText_, Palette::ink());
    output->addWidget(outputText_);
    card->addWidget(output_);

    // Plots.
    plotBand_ = new Band(Qt::white, this);
    plotLayout_ = new QVBoxLayout(plotBand_);
    plotLayout_->setContentsMargins(0, 0, 0, 0);
    plotLayout_->setSpacing(0);
    card->addWidget(plotBand_);

    connect(&model_, &AppModel::changed, this, &NotebookCellView::refresh);
    refresh();
}

void NotebookCellView::setNumber(int number)
{
    if (number_ == number)
        return;
    number_ = number;
    refresh();
}

std::size_t NotebookCellView::lineCount(const std::string& source)
{
    // Counts line breaks and adds one: an empty source gives 1, and "a\n" gives 2, as the editor
    // shows an empty last line.
    return static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
}

QString NotebookCellView::lineNumbers(std::size_t count)
{
    QString text;
    for (std::size_t number = 1; number <= count; ++number) {
        if (number > 1)
            text += u'\n';
        text += QString::number(number);
    }
    return text;
}

int NotebookCellView::editorHeight(std::size_t count)
{
    // 16 pixels for each line and 30 more, held between 135 and 430: 5 lines come to 110 and get
    // 135, 10 get 190, and 25 reach 430, where the height stops growing.
    const double height = 16.0 * static_cast<double>(count) + 30;
    return static_cast<int>(std::min(std::max(height, 135.0), 430.0));
}

QString NotebookCellView::durationText(double seconds)
{
    // "%.2f" in the C locale: printf's rounding, a decimal point whatever the
    // user's locale.
    char digits[400];
    // The largest finite double has 309 digits before the point, so with a sign, the point and two
    // decimals it fits the 400 characters, and the error code needs no check. 1.5 gives "1.50 s".
    const auto written = std::to_chars(std::begin(digits), std::end(digits), seconds, std::chars_format::fixed, 2);
    return QString::fromLatin1(digits, written.ptr - digits) + QStringLiteral(" s");
}

std::shared_ptr<TextMeasures> NotebookCellView::measuredOutput(const std::string& output)
{
    return TextMeasures::of(QString::fromStdString(output), outputFont());
}

std::optional<QSize> NotebookCellView::plotSize(const Bytes& plot)
{
    // Wraps the caller's bytes without copying them, which is enough here because the array is
    // gone once the size has been read.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(plot.data()),
                                                     static_cast<qsizetype>(plot.size()));
    const QSize size = PlotPicture::size(bytes);
    if (!size.isValid())
        return std::nullopt;
    return size;
}

NotebookCellView::Shape NotebookCellView::shape(const NotebookCell* cell, const std::vector<Bytes>* plots)
{
    Shape result;
    // A missing cell counts as one with an empty source and so as one line, just as refresh shows
    // it.
    result.lines = lineCount(cell ? cell->source : std::string());
    if (cell && !cell->output.empty())
        result.output = measuredOutput(cell->output);
    // Plots without a valid size are left out, as in showPlots; counting them would make the
    // reckoned height too large.
    if (plots)
        for (const Bytes& plot : *plots)
            if (std::optional<QSize> size = plotSize(plot))
                result.plots.push_back(*size);
    return result;
}

int NotebookCellView::cardHeight(const Shape& shape, int width)
{
    const FixedHeights& fixed = fixedHeights();
    // One pixel of margin goes on each side, so a card 326 wide gives its bands 324. With 10 lines
    // of source and one 640 by 480 plot, the height is 2 + 1 + 190 + 249 = 442 plus the header.
    const int inner = width - 2;
    // The border's pixel above and below, the header and the line under it.
    int height = 2 + fixed.header + 1 + editorHeight(shape.lines);
    // The paddings, the eyebrow and the gap mirror the output band's layout. The text wraps
    // between the paddings: with an inner width of 324 it gets 294.
    if (shape.output)
        height += 2 * outputPadding + fixed.eyebrow + outputSpacing +
                  shape.output->height(outputLineSpacing, inner - 2 * outputPadding);
    for (const QSize& plot : shape.plots)
        height += PlotImage::heightAt(plot, inner);
    return height;
}

bool NotebookCellView::holdsUserState() const
{
    // Focus, undo history and selections live in the widgets and not in the cell, so they would be
    // lost with the card.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        return true;
    const QTextDocument* document = editor_->textView()->document();
    return document->isUndoAvailable() || document->isRedoAvailable() || outputText_->hasSelectedText() ||
           editor_->textView()->textCursor().hasSelection();
}

const NotebookCell* NotebookCellView::cell() const
{
    // Every cell's view looks its cell up on every change: where it was last
    // time first, so a long notebook is not searched once per cell.
    const std::vector<NotebookCell>& cells = model_.cells();
    // position_ is just a guess. Range and id are both checked, so after cells are inserted or
    // deleted a stale position costs a search and gives no wrong cell.
    if (position_ < cells.size() && cells[position_].id == id_)
        return &cells[position_];
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].id == id_) {
            position_ = i;
            return &cells[i];
        }
    // The model no longer holds the cell, and callers have to handle null. A pointer returned
    // above goes into the model's vector and must not be kept across changes to it.
    return nullptr;
}

QAbstractButton* NotebookCellView::runButton() const
{
    return run_;
}

QString NotebookCellView::gutterText() const
{
    return static_cast<Gutter*>(gutter_)->text();
}

std::vector<NotebookCellView::GutterNumber> NotebookCellView::gutterNumbers() const
{
    return static_cast<Gutter*>(gutter_)->numbers();
}

QString NotebookCellView::durationShown() const
{
    return duration_->isHidden() ? QString() : duration_->text();
}

bool NotebookCellView::showsOutput() const
{
    return !output_->isHidden();
}

QString NotebookCellView::outputText() const
{
    return outputText_->text();
}

int NotebookCellView::plotCount() const
{
    // Counts the plots whose data gave a valid size, which is read before their pixels are
    // decoded.
    return decodedPlots_;
}

std::vector<QSize> NotebookCellView::keptPictureSizes() const
{
    std::vector<QSize> sizes;
    for (int i = 0; i < plotLayout_->count(); ++i)
        if (const auto* plot = dynamic_cast<const PlotImage*>(plotLayout_->itemAt(i)->widget()); plot && !plot->picture().isNull())
            sizes.push_back(plot->picture().size());
    return sizes;
}

void NotebookCellView::refresh(ChangeSet changes)
{
    if (!changes.hasAny({Part::notebook, Part::runner}))
        return;
    // Null once the cell is deleted; the card then shows an empty source and no output.
    const NotebookCell* shown = cell();
    const QString numberText = QStringLiteral("[%1]").arg(number_);
    if (numberLabel_->text() != numberText)
        numberLabel_->setText(numberText);

    // The editor and its gutter.
    const std::string empty;
    // With a named empty string both branches are lvalues of one type, so a long source is not
    // copied on each refresh.
    const std::string& source = shown ? shown->source : empty;
    editor_->setText(source);
    const std::size_t lines = lineCount(source);
    static_cast<Gutter*>(gutter_)->setCount(lines);
    const int height = editorHeight(lines);
    // Both are compared, because the height alone can match before a fixed height has been set.
    if (editor_->height() != height || editor_->minimumHeight() != height)
        editor_->setFixedHeight(height);

    // The duration of the last successful run.
    const auto duration = model_.cellDurations().find(id_);
    if (duration != model_.cellDurations().end()) {
        const QString text = durationText(duration->second);
        if (duration_->text() != text)
            duration_->setText(text);
        duration_->setVisible(true);
    } else {
        duration_->setVisible(false);
    }

    // The run slot.
    const std::optional<Uuid>& running = model_.runningCell();
    const bool stop = running && *running == id_;
    if (stop != runIsStop_) {
        runIsStop_ = stop;
        // In Qt an & in a button's text marks a shortcut letter, which is why the title goes
        // through literalTitle.
        run_->setText(Styling::literalTitle(stop ? QStringLiteral("Stop & reset") : QStringLiteral("Run")));
        run_->setIcon(Symbols::icon(stop ? "stop.fill" : "play.fill", 12, Qt::white));
    }
    // The button stays enabled while it means stop. As Run it is disabled while another cell is
    // running or basicStatus is active.
    run_->setEnabled(stop || (!running && !model_.basicStatus().isActive()));
    // The menu holds the delete action, so a running cell cannot be deleted from here.
    menu_->setEnabled(!stop);

    // Output.
    const bool hasOutput = shown && !shown->output.empty();
    if (hasOutput && shown->output != shownOutput_) {
        // Every change of the model comes here: a long output is converted
        // and measured only when it changed.
        shownOutput_ = shown->output;
        outputText_->setText(QString::fromStdString(shownOutput_));
    }
    if (output_->isHidden() == hasOutput)
        output_->setVisible(hasOutput);

    const auto plots = model_.cellPlots().find(id_);
    showPlots(plots == model_.cellPlots().end() ? nullptr : &plots->second);
}

void NotebookCellView::showPlots(const std::vector<Bytes>* plots)
{
    // Decode again only when the model holds other buffers than last time.
    std::vector<std::pair<const std::uint8_t*, std::size_t>> identity;
    if (plots)
        for (const Bytes& plot : *plots)
            identity.emplace_back(plot.data(), plot.size());
    // Addresses and lengths are compared and not the bytes, which keeps the check cheap on each
    // refresh. The order of the plots counts too.
    if (identity == shownPlots_)
        return;
    shownPlots_ = std::move(identity);

    // takeAt hands over the layout item but does not delete the item's widget, so both are deleted
    // here.
    while (QLayoutItem* item = plotLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    decodedPlots_ = 0;
    if (plots)
        for (const Bytes& plot : *plots) {
            // A copy, unlike in plotSize, since PlotImage keeps the bytes and decodes them later,
            // when the model may have dropped its own.
            QByteArray bytes(reinterpret_cast<const char*>(plot.data()), static_cast<qsizetype>(plot.size()));
            // Bytes that are no image, or one past the bound, draw nothing.
            const QSize natural = PlotPicture::size(bytes);
            if (!natural.isValid())
                continue;
            plotLayout_->addWidget(new PlotImage(std::move(bytes), natural, plotBand_));
            ++decodedPlots_;
        }
    plotBand_->setVisible(decodedPlots_ > 0);
}

void NotebookCellView::runOrStop()
{
    // Follows runIsStop_ as refresh last set it, so a click does what the button's label says.
    if (runIsStop_)
        model_.python().interrupt();
    else
        model_.runCell(id_);
}

void NotebookCellView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double radius = 10;
    // A card with a long output is very tall: only the parts of its bands in
    // sight are filled, and only those at a corner follow the rounded shape.
    const QRectF exposed(event->rect());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // Whatever is put in this list has to be a Band, as its colour is read through a static cast.
    // Hidden bands may still have an old geometry and are skipped.
    for (QWidget* band : {header_, rule_, editorBand_, output_, plotBand_}) {
        if (band->isHidden())
            continue;
        const QRectF area = QRectF(band->geometry()).intersected(exposed);
        if (area.isEmpty())
            continue;
        const QColor& colour = static_cast<Band*>(band)->colour();
        // In a card 300 high, a piece between y = 10 and y = 290 is clear of the rounded corners
        // and is filled as a plain rectangle. Anything reaching beyond goes through the costlier
        // intersection of paths.
        if (area.top() >= radius && area.bottom() <= height() - radius) {
            painter.fillRect(area, colour);
        } else {
            QPainterPath piece;
            piece.addRect(area);
            painter.fillPath(shape.intersected(piece), colour);
        }
    }
    // The border lies inside the shape.
    QPainterPath border;
    // Half a pixel inward puts the one-pixel pen on the outermost pixels of the card, and the
    // radius shrinks by the same half so that the curve stays concentric with the shape.
    border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setClipRect(event->rect());
    painter.setPen(QPen(Palette::line(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

} // namespace kx57
