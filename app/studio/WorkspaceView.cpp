#include "app/studio/WorkspaceView.h"

#include "app/style/StatusDot.h"

#include "app/face/CalculatorView.h"
#include "app/face/PaintCache.h"
#include "app/model/AppModel.h"
#include "app/studio/BasicStudioView.h"
#include "app/studio/GraphStudioView.h"
#include "app/studio/HistoryView.h"
#include "app/studio/NotebookView.h"
#include "app/studio/StatisticsView.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/SectionEyebrow.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx57 {

namespace {

QFont sansFont(double size, QFont::Weight weight = QFont::Normal)
{
    return Fonts::system(size, weight);
}

QFont monoFont(double size, QFont::Weight weight = QFont::Normal, double tracking = 0)
{
    return tracking != 0 ? Fonts::tracked(Fonts::mono(size, weight), tracking) : Fonts::mono(size, weight);
}

QFont serifFont(double size, QFont::Weight weight, double tracking)
{
    return Fonts::tracked(Fonts::serif(size, weight), tracking);
}

// A rectangle of one colour: rules and dividers.
QWidget* rule(QWidget* parent, bool vertical)
{
    auto* widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Palette::line());
    widget->setPalette(palette);
    if (vertical)
        widget->setFixedWidth(1);
    else
        widget->setFixedHeight(1);
    return widget;
}

const char* tabSymbol(StudioTab tab)
{
    switch (tab) {
    case StudioTab::notebook: return "chevron.left.forwardslash.chevron.right";
    case StudioTab::basic: return "terminal";
    case StudioTab::graph: return "waveform.path";
    case StudioTab::data: return "tablecells";
    case StudioTab::history: return "clock";
    }
    return "";
}

// One tab of the tab bar: symbol and title over an underline that is orange
// while the tab is selected.
class TabButton : public QAbstractButton {
public:
    TabButton(StudioTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab)
    {
        setText(QString::fromUtf8(rawValue(tab).data(), static_cast<qsizetype>(rawValue(tab).size())));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(false);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setSelected(bool selected)
    {
        if (selected_ == selected)
            return;
        selected_ = selected;
        updateGeometry();
        update();
    }
    bool selected() const { return selected_; }

    QSize sizeHint() const override
    {
        const QSizeF symbol = Symbols::size(tabSymbol(tab_), 12);
        const QFontMetrics titleMetrics(titleFont());
        const int width = static_cast<int>(std::ceil(symbol.width())) + 6 + titleMetrics.horizontalAdvance(text());
        const int height = std::max(static_cast<int>(std::ceil(symbol.height())), titleMetrics.height()) + 12 + 2;
        return {width, height};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = selected_ ? Palette::ink() : Palette::muted();
        painter.setPen(colour);
        const int labelHeight = height() - 12 - 2;
        const QSizeF symbol = Symbols::size(tabSymbol(tab_), 12);
        const int symbolWidth = static_cast<int>(std::ceil(symbol.width()));
        Symbols::paint(painter, tabSymbol(tab_),
                       QRectF(0, (labelHeight - symbol.height()) / 2, symbol.width(), symbol.height()), colour);
        painter.setFont(titleFont());
        painter.drawText(QRect(symbolWidth + 6, 0, width() - symbolWidth - 6, labelHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
        if (selected_)
            painter.fillRect(QRect(0, height() - 2, width(), 2), Palette::orange());
    }

private:
    QFont titleFont() const { return sansFont(12, selected_ ? QFont::DemiBold : QFont::Normal); }

    StudioTab tab_;
    bool selected_ = false;
};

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
        face_->setScale(WorkspaceView::faceScale(width(), height()));
        const QSize size = face_->sizeHint();
        face_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                           size.height());
    }

private:
    CalculatorView* face_;
};

// Holds the studio column beside the calculator. The column keeps at least
// its own minimum width and is cut off at the window's edge when there is less
// room (while the window grows or shrinks around it), so neither column is
// ever squeezed.
class StudioHost : public QWidget {
public:
    explicit StudioHost(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void setColumn(QWidget* column)
    {
        column_ = column;
        column->setParent(this);
        column->show();
        place();
    }
    QSize sizeHint() const override { return column_ ? column_->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return {0, column_ ? column_->minimumSizeHint().height() : 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        if (column_)
            column_->setGeometry(0, 0, std::max(column_->minimumWidth(), width()), height());
    }

    QWidget* column_ = nullptr;
};

// The calculator column: header, face area and footer, with the face's drop
// shadow painted behind them all, since it reaches past the face area.
class CalculatorColumn : public QWidget {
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

// Lies over the studio column while it fades: paper at the opacity the
// studio lacks, which looks as the column fading over the paper behind it
// without drawing the whole column off screen on every frame.
class FadeCover : public QWidget {
public:
    explicit FadeCover(QWidget* column) : QWidget(column)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        column->installEventFilter(this);
        setGeometry(column->rect());
        raise();
        show();
    }

    double opacity() const { return opacity_; }
    void setOpacity(double opacity)
    {
        if (opacity_ == opacity)
            return;
        opacity_ = opacity;
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        if (watched == parent() && event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { raise(); }); // a new tab view stays beneath
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QColor cover = Palette::paper();
        cover.setAlphaF(static_cast<float>(1.0 - opacity_));
        QPainter(this).fillRect(rect(), cover);
    }

private:
    double opacity_ = 1.0;
};

WorkspaceView::WorkspaceView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::paper());
    palette.setColor(QPalette::WindowText, Palette::ink());
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::ButtonText, Palette::ink());
    setPalette(palette);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    calculator_ = makeCalculatorColumn();
    divider_ = rule(this, true);
    auto* host = new StudioHost(this);
    studio_ = makeStudioColumn();
    host->setColumn(studio_);
    studioHost_ = host;
    root->addWidget(calculator_);
    root->addWidget(divider_);
    root->addWidget(studioHost_, 1);

    connect(&model_, &AppModel::changed, this, &WorkspaceView::refresh);
    refresh();
}

QEasingCurve WorkspaceView::studioTransitionCurve()
{
    // The standard ease-in-out timing curve.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QVariantAnimation* WorkspaceView::columnTransition() const
{
    return columnTransition_ && columnTransition_->state() != QAbstractAnimation::Stopped ? columnTransition_.data()
                                                                                          : nullptr;
}

double WorkspaceView::studioOpacity() const
{
    return studioFade_ ? studioFade_->opacity() : 1.0;
}

double WorkspaceView::faceScale(double width, double height)
{
    // A face area squeezed to nothing still draws the face, tiny.
    return std::max(0.01, std::min({(width - 48) / 390, (height - 18) / 895, 1.0}));
}

QAbstractButton* WorkspaceView::tabButton(StudioTab tab) const
{
    return tabs_[static_cast<std::size_t>(tab)];
}

QColor WorkspaceView::pythonDotColour() const
{
    return pythonDot_->colour();
}

QString WorkspaceView::statusText() const
{
    return status_->text();
}

QWidget* WorkspaceView::makeTabView(StudioTab tab, AppModel& model, QWidget* parent)
{
    switch (tab) {
    case StudioTab::notebook: return new NotebookView(model, parent);
    case StudioTab::basic: return new BasicStudioView(model, parent);
    case StudioTab::graph: return new GraphStudioView(model, parent);
    case StudioTab::data: return new StatisticsView(model, parent);
    case StudioTab::history: return new HistoryView(model, parent);
    }
    return new QWidget(parent);
}

QWidget* WorkspaceView::makeCalculatorColumn()
{
    // The column stands still while the studio beside it is resized or
    // repainted: it is painted from one picture while nothing in it changes.
    // The root layout places the holder on every resize of the window, which
    // would drop that picture; the holder places the column only when its
    // own size changes.
    auto* holder = new QWidget(this);
    holder->setAttribute(Qt::WA_OpaquePaintEvent); // the column covers it
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto* column = new CalculatorColumn(holder);
    holderLayout->addWidget(column);
    column->setAutoFillBackground(true);
    new WholePicture(*column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(column);
    header->setFixedHeight(40);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(27, 0, 27, 0);
    headerLayout->addWidget(
        Styling::label(QStringLiteral("THE ORIGINAL, REIMAGINED"), monoFont(9, QFont::DemiBold, 1.6), Palette::muted(), header));
    headerLayout->addStretch(1);
    auto* toggle = new QToolButton(header);
    toggle->setAutoRaise(true);
    toggle->setFont(sansFont(14));
    toggle->setToolTip(QStringLiteral("Toggle scientific studio"));
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setFocusPolicy(Qt::NoFocus);
    QPalette togglePalette = toggle->palette();
    togglePalette.setColor(QPalette::ButtonText, Palette::muted());
    toggle->setPalette(togglePalette);
    connect(toggle, &QToolButton::clicked, this, [this] {
        toggling_ = true;
        model_.setStudioVisible(!model_.studioVisible());
        toggling_ = false;
    });
    headerLayout->addWidget(toggle);
    toggle_ = toggle;
    layout->addWidget(header);

    column->face = new CalculatorView(model_);
    layout->addWidget(new FaceArea(column->face, column), 1);

    auto* footer = new QWidget(column);
    footer->setFixedHeight(29);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(7);
    footerLayout->addStretch(1);
    footerLayout->addWidget(new StatusDot(5, QColor(117, 139, 112), footer));
    footerLayout->addWidget(
        Styling::label(QStringLiteral("LOCAL. PERSONAL. LIMITLESS."), monoFont(8, QFont::Medium, 1.5), Palette::muted(), footer));
    footerLayout->addStretch(1);
    layout->addWidget(footer);
    return holder;
}

QWidget* WorkspaceView::makeStudioColumn()
{
    auto* column = new QWidget(this);
    column->setMinimumWidth(590);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeStudioHeader());
    layout->addWidget(makeTabBar());
    layout->addWidget(rule(column, false));
    contentHost_ = new QWidget(column);
    auto* hostLayout = new QVBoxLayout(contentHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    layout->addWidget(contentHost_, 1);
    layout->addWidget(makeStatusBar());
    return column;
}

QWidget* WorkspaceView::makeStudioHeader()
{
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(26, 23, 26, 23);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(new SectionEyebrow(QStringLiteral("Beyond the screen"), header));
    titles->addWidget(Styling::label(QStringLiteral("Scientific studio"), serifFont(28, QFont::Medium, -0.5), Palette::ink(), header));
    layout->addLayout(titles);
    layout->addStretch(1);

    auto* python = new QVBoxLayout;
    python->setSpacing(5);
    auto* badge = new QHBoxLayout;
    badge->setSpacing(5);
    badge->addStretch(1);
    auto* dot = new StatusDot(6, QColor(123, 148, 117), header);
    pythonDot_ = dot;
    badge->addWidget(dot);
    badge->addWidget(Styling::label(QStringLiteral("LOCAL PYTHON"), monoFont(9, QFont::DemiBold, 1), Palette::ink(), header));
    python->addLayout(badge);
    auto* libraries = Styling::label(QString::fromUtf8("NumPy · SymPy · Matplotlib"), sansFont(10), Palette::muted(), header);
    libraries->setAlignment(Qt::AlignRight);
    python->addWidget(libraries);
    layout->addLayout(python);
    return header;
}

QWidget* WorkspaceView::makeTabBar()
{
    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(26, 8, 26, 0);
    layout->setSpacing(18);
    for (StudioTab tab : allStudioTabs) {
        auto* button = new TabButton(tab, bar);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { model_.setStudioTab(tab); });
        layout->addWidget(button, 0, Qt::AlignBottom);
        tabs_[static_cast<std::size_t>(tab)] = button;
    }
    layout->addStretch(1);
    return bar;
}

QWidget* WorkspaceView::makeStatusBar()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(34);
    auto* outer = new QVBoxLayout(bar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(rule(bar, false));
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(25, 0, 25, 0);
    layout->setSpacing(8);
    auto* link = new QLabel(bar);
    link->setPixmap(Symbols::pixmap("link", 13, Palette::orange()));
    layout->addWidget(link);
    layout->addWidget(
        Styling::label(QString::fromUtf8("Calculator ↔ TI-BASIC ↔ Python"), sansFont(10, QFont::Medium), Palette::ink(), bar));
    layout->addStretch(1);
    status_ = Styling::label(QString(), sansFont(10), Palette::muted(), bar);
    layout->addWidget(status_);
    layout->addWidget(Styling::label(QString::fromUtf8("KX–57"), monoFont(10, QFont::Bold), Palette::muted(), bar));
    outer->addLayout(layout, 1);
    return bar;
}

void WorkspaceView::refresh()
{
    const bool studio = model_.studioVisible();
    if (shownStudio_ != studio) {
        // The studio comes back with its tab's view built anew, as when the
        // tab is selected.
        if (studio && shownStudio_)
            shownTab_.reset();
        // Only the toggle animates; a key or the program library opening the
        // studio shows it at once.
        const bool animate = toggling_ && shownStudio_ && isVisible();
        shownStudio_ = studio;
        toggle_->setIcon(Symbols::icon(studio ? "sidebar.right" : "sidebar.left", 14, Palette::muted()));
        toggle_->setIconSize(Symbols::size(studio ? "sidebar.right" : "sidebar.left", 14).toSize());
        toggle_->setProperty("symbol", studio ? "sidebar.right" : "sidebar.left");
        if (animate)
            startColumnTransition(studio);
        else
            placeColumns(studio);
    }

    for (StudioTab tab : allStudioTabs)
        static_cast<TabButton*>(tabButton(tab))->setSelected(tab == model_.studioTab());
    if (shownTab_ != model_.studioTab())
        showTab(model_.studioTab());

    pythonDot_->setColour(model_.runningCell() ? Palette::orange() : QColor(123, 148, 117));

    QString status;
    if (model_.basicStatus().isActive())
        status = QString::fromStdString(model_.basicStatusLabel());
    else if (model_.runningCell())
        status = QString::fromUtf8("Computing…");
    else if (!model_.savedAt())
        status = QStringLiteral("Ready to explore");
    else
        status = QStringLiteral("Workspace saved");
    if (status_->text() != status)
        status_->setText(status);

    showNotice();
}

void WorkspaceView::placeColumns(bool studio)
{
    stopColumnTransition();
    divider_->setVisible(studio);
    studioHost_->setVisible(studio);
    if (studio) {
        calculator_->setMinimumWidth(442);
        calculator_->setMaximumWidth(442);
    } else {
        calculator_->setMinimumWidth(410);
        calculator_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void WorkspaceView::stopColumnTransition()
{
    if (columnTransition_)
        columnTransition_->stop();
    columnTransition_ = nullptr;
    delete studioFade_.data();
    studioFade_ = nullptr;
}

void WorkspaceView::startColumnTransition(bool studio)
{
    // A toggle during a transition turns it round from where it got to.
    const double fromOpacity = studioFade_ ? studioFade_->opacity() : (studioHost_->isVisible() ? 1.0 : 0.0);
    const double toOpacity = studio ? 1.0 : 0.0;
    const int fromWidth = calculator_->width();
    // Beside the studio the column is 442 wide; alone it ends filling a window
    // that is itself 442 wide by then, so it holds 442 until the end.
    const int toWidth = 442;
    if (columnTransition_)
        columnTransition_->stop();
    if (!studioFade_)
        studioFade_ = new FadeCover(studio_);
    studioFade_->setOpacity(fromOpacity);
    divider_->setVisible(true);
    studioHost_->setVisible(true);
    calculator_->setFixedWidth(fromWidth);

    auto* transition = new QVariantAnimation(this);
    transition->setDuration(studioTransitionMs);
    transition->setEasingCurve(studioTransitionCurve());
    transition->setStartValue(0.0);
    transition->setEndValue(1.0);
    connect(transition, &QVariantAnimation::valueChanged, this,
            [this, fromOpacity, toOpacity, fromWidth, toWidth](const QVariant& value) {
                const double t = value.toDouble();
                if (studioFade_)
                    studioFade_->setOpacity(fromOpacity + (toOpacity - fromOpacity) * t);
                calculator_->setFixedWidth(static_cast<int>(std::lround(fromWidth + (toWidth - fromWidth) * t)));
            });
    connect(transition, &QVariantAnimation::finished, this, [this, studio] {
        columnTransition_ = nullptr;
        placeColumns(studio);
    });
    columnTransition_ = transition;
    transition->start(QAbstractAnimation::DeleteWhenStopped);
}

void WorkspaceView::showTab(StudioTab tab)
{
    shownTab_ = tab;
    // The old view goes and the new one comes in one paint, laid out first.
    const bool painting = contentHost_->updatesEnabled();
    contentHost_->setUpdatesEnabled(false);
    if (content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    content_ = makeTabView(tab, model_, contentHost_);
    contentHost_->layout()->addWidget(content_);
    content_->show();
    contentHost_->layout()->activate();
    contentHost_->setUpdatesEnabled(painting);
}

void WorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A notice from start-up (a workspace copied aside) waits for the window.
    QTimer::singleShot(0, this, &WorkspaceView::showNotice);
}

void WorkspaceView::showNotice()
{
    const std::optional<std::string>& notice = model_.notice();
    if (!notice || !isVisible())
        return;
    const QString text = QString::fromStdString(*notice);
    if (alert_) {
        if (alert_->text() != text)
            alert_->setText(text);
        return;
    }
    alert_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Workspace"), text, QMessageBox::Ok, this);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    alert_->setWindowModality(Qt::WindowModal);
    // OK and every other way of closing clear the notice.
    connect(alert_, &QMessageBox::finished, this, [this] {
        if (alert_)
            alert_->disconnect(this);
        alert_ = nullptr;
        model_.setNotice(std::nullopt);
    });
    alert_->open();
}

} // namespace kx57
