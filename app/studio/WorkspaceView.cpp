/*
 * Lays out the calculator beside the studio column and keeps both in step with the model. Clicks
 * only change the model; its changed signal leads to refresh, which compares the model with
 * shownStudio_ and shownTab_ and rebuilds or moves only what differs. Showing or hiding the studio
 * either goes straight to placeColumns or runs a transition that ends there, so the final widths
 * are set in one place. The constructor must build the columns before its first refresh, which
 * uses the toggle, tab buttons, dot and status label.
 */
#include "app/studio/WorkspaceView.h"

#include "app/model/AppModel.h"
#include "app/paint/KeptPaint.h"
#include "app/studio/CalculatorColumn.h"
#include "app/studio/StudioTabButton.h"
#include "app/studio/basic/BasicStudioView.h"
#include "app/studio/data/StatisticsView.h"
#include "app/studio/graph/GraphStudioView.h"
#include "app/studio/history/HistoryView.h"
#include "app/studio/notebook/NotebookView.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StatusDot.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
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
    // A plain QWidget does not fill itself with its palette's Window colour unless this is on.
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
        // Changing a widget's parent hides it, so it has to be shown again.
        column->show();
        place();
    }
    QSize sizeHint() const override { return column_ ? column_->sizeHint() : QSize(); }
    // A minimum width of 0 lets the layout make the host narrower than the column, which is then
    // clipped instead of holding the window wide.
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
        // With a host 557 wide and a column minimum of 590, the column stays 590 and its right 33
        // are cut off. A host 700 wide gives it 700.
        if (column_)
            column_->setGeometry(0, 0, std::max(column_->minimumWidth(), width()), height());
    }

    QWidget* column_ = nullptr;
};

// Labels of the studio's header and status line: their look holds while the
// window is resized beside them, and each paint of them lays out text anew.
QLabel* kept(QLabel* label)
{
    KeptPaint::keep(*label);
    return label;
}

} // namespace

// Lies over the studio column while it fades: paper at the opacity the
// studio lacks, which looks as the column fading over the paper behind it
// without drawing the whole column off screen on every frame.
class FadeCover : public QWidget {
public:
    // Being a child of the column, the cover moves and is clipped with it. It has to watch the
    // column's events because no layout sizes it.
    explicit FadeCover(QWidget* column) : QWidget(column)
    {
        // Clicks pass through to the studio even while it fades.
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
    // Follows the column's size and stays on top of children added later. It returns false
    // throughout, so the column still receives its events.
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
        // The cover's alpha is the reverse of the studio's opacity: at 0.25 the paper is drawn at
        // 0.75, and at 1 nothing of it shows.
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
    auto* calculator = new CalculatorColumn(model_, this);
    toggle_ = calculator->studioToggle();
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        // The flag is up only during this call, so a refresh that runs inside it knows the change
        // came from the toggle and may animate.
        toggling_ = true;
        model_.setStudioVisible(!model_.studioVisible());
        toggling_ = false;
    });
    calculator_ = calculator;
    divider_ = rule(this, true);
    auto* host = new StudioHost(this);
    // Made with this widget as parent, then handed to the host, which sizes it by hand instead of
    // through a layout.
    studio_ = makeStudioColumn();
    host->setColumn(studio_);
    studioHost_ = host;
    root->addWidget(calculator_);
    root->addWidget(divider_);
    root->addWidget(studioHost_, 1);

    connect(&model_, &AppModel::changed, this, &WorkspaceView::refresh);
    // Nothing has been placed yet: this first pass sets the column widths and builds the first
    // tab's view.
    refresh();
}

QEasingCurve WorkspaceView::studioTransitionCurve()
{
    // The standard ease-in-out timing curve.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The two control points and the end point form a single segment; an easing curve has to end
    // at (1, 1).
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QVariantAnimation* WorkspaceView::columnTransition() const
{
    // Null unless a transition is under way, so a stopped one still awaiting deletion does not
    // count.
    return columnTransition_ && columnTransition_->state() != QAbstractAnimation::Stopped ? columnTransition_.data()
                                                                                          : nullptr;
}

double WorkspaceView::studioOpacity() const
{
    return studioFade_ ? studioFade_->opacity() : 1.0;
}

double WorkspaceView::faceScale(double width, double height)
{
    return CalculatorColumn::faceScale(width, height);
}

QAbstractButton* WorkspaceView::tabButton(StudioTab tab) const
{
    // Indexed by the enumerator's value, so those values must stay within the bounds of tabs_. The
    // entries are null until makeTabBar has run.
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

// The parent owns the view returned. A value outside the enumeration gives a blank widget rather
// than null, so showTab can use the result unchecked.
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

QWidget* WorkspaceView::makeStudioColumn()
{
    auto* column = new QWidget(this);
    // StudioHost reads this minimum when it decides how much of the column to cut off.
    column->setMinimumWidth(590);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeStudioHeader());
    layout->addWidget(makeTabBar());
    layout->addWidget(rule(column, false));
    // Stays empty here; showTab puts the current tab's view into its layout.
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
    titles->addWidget(kept(new SectionEyebrow(QStringLiteral("Beyond the screen"), header)));
    titles->addWidget(kept(Styling::label(QStringLiteral("Scientific studio"), serifFont(28, QFont::Medium, -0.5), Palette::ink(), header)));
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
    badge->addWidget(kept(Styling::label(QStringLiteral("LOCAL PYTHON"), monoFont(9, QFont::DemiBold, 1), Palette::ink(), header)));
    python->addLayout(badge);
    auto* libraries = kept(Styling::label(QString::fromUtf8("NumPy · SymPy · Matplotlib"), sansFont(10), Palette::muted(), header));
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
        auto* button = new StudioTabButton(tab, bar);
        // The click does not touch the button: its selected look follows from refresh once the
        // model has the new tab.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { model_.setStudioTab(tab); });
        // Aligned to the bottom, so the buttons' underlines sit directly on the rule below the
        // bar.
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
    // The rule takes 1 of the fixed 34, which leaves 33 for the row below.
    outer->addWidget(rule(bar, false));
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(25, 0, 25, 0);
    layout->setSpacing(8);
    auto* link = new QLabel(bar);
    link->setPixmap(Symbols::pixmap("link", 13, Palette::orange()));
    layout->addWidget(kept(link));
    layout->addWidget(
        kept(Styling::label(QString::fromUtf8("Calculator ↔ TI-BASIC ↔ Python"), sansFont(10, QFont::Medium), Palette::ink(), bar)));
    layout->addStretch(1);
    status_ = kept(Styling::label(QString(), sansFont(10), Palette::muted(), bar));
    layout->addWidget(status_);
    layout->addWidget(kept(Styling::label(QString::fromUtf8("KX–57"), monoFont(10, QFont::Bold), Palette::muted(), bar)));
    outer->addLayout(layout, 1);
    return bar;
}

void WorkspaceView::refresh(ChangeSet changes)
{
    // Changes to other parts of the model affect nothing drawn here, so they cost no more than
    // this test.
    if (!changes.hasAny({Part::window, Part::notebook, Part::runner}))
        return;
    const bool studio = model_.studioVisible();
    // shownStudio_ is empty before the first refresh, so this branch then runs whichever way the
    // model stands, and without animation.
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
        static_cast<StudioTabButton*>(tabButton(tab))->setSelected(tab == model_.studioTab());
    // Also true after the reset above, which is how the same tab gets a new view.
    if (shownTab_ != model_.studioTab())
        showTab(model_.studioTab());

    pythonDot_->setColour(model_.runningCell() ? Palette::orange() : QColor(123, 148, 117));

    QString status;
    // The order is the priority: an active BASIC status hides "Computing…", which in turn hides
    // the messages about saving.
    if (model_.basicStatus().isActive())
        status = QString::fromStdString(model_.basicStatusLabel());
    else if (model_.runningCell())
        status = QString::fromUtf8("Computing…");
    else if (!model_.savedAt())
        status = QStringLiteral("Ready to explore");
    else
        status = QStringLiteral("Workspace saved");
    // An unchanged text is not set again, which spares the label needless work on each refresh.
    if (status_->text() != status)
        status_->setText(status);

    showNotice();
}

// Sets the resting layout at once, ending any transition first so that its next step cannot
// overwrite these widths.
void WorkspaceView::placeColumns(bool studio)
{
    stopColumnTransition();
    divider_->setVisible(studio);
    studioHost_->setVisible(studio);
    if (studio) {
        // Minimum and maximum are both set in each branch, because a transition leaves them equal.
        // Alone, the calculator may grow without limit from 410; beside the studio it is held at
        // 442.
        calculator_->setMinimumWidth(442);
        calculator_->setMaximumWidth(442);
    } else {
        calculator_->setMinimumWidth(410);
        calculator_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void WorkspaceView::stopColumnTransition()
{
    // Stopping before the end does not emit finished, so this cannot call placeColumns again
    // through the handler.
    if (columnTransition_)
        columnTransition_->stop();
    columnTransition_ = nullptr;
    // Deleting the cover uncovers the studio at full opacity. Deleting null does nothing, so no
    // check is needed.
    delete studioFade_.data();
    studioFade_ = nullptr;
}

void WorkspaceView::startColumnTransition(bool studio)
{
    // A toggle during a transition turns it round from where it got to.
    const double fromOpacity = studioFade_ ? studioFade_->opacity() : (studioHost_->isVisible() ? 1.0 : 0.0);
    // A toggle back at opacity 0.4 while the studio opens therefore fades from 0.4 to 0, without a
    // jump to 1 first.
    const double toOpacity = studio ? 1.0 : 0.0;
    const int fromWidth = calculator_->width();
    // Beside the studio the column is 442 wide; alone it ends filling a window
    // that is itself 442 wide by then, so it holds 442 until the end.
    const int toWidth = 442;
    // The old transition must stop before the new one starts, or both would set the width and
    // opacity.
    if (columnTransition_)
        columnTransition_->stop();
    if (!studioFade_)
        studioFade_ = new FadeCover(studio_);
    studioFade_->setOpacity(fromOpacity);
    // Both stay visible even when the studio is closing, since it has to be seen fading;
    // placeColumns hides them at the end.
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
                // From 800 to 442 the width is 621 at t = 0.5. Both bounds are fixed at each step,
                // so the layout cannot choose another width.
                calculator_->setFixedWidth(static_cast<int>(std::lround(fromWidth + (toWidth - fromWidth) * t)));
            });
    connect(transition, &QVariantAnimation::finished, this, [this, studio] {
        // Cleared first, so that placeColumns finds no transition to stop while this one is still
        // emitting its signal.
        columnTransition_ = nullptr;
        placeColumns(studio);
    });
    columnTransition_ = transition;
    // The animation deletes itself once stopped, by itself or by a call, so no other code here
    // deletes it.
    transition->start(QAbstractAnimation::DeleteWhenStopped);
}

void WorkspaceView::showTab(StudioTab tab)
{
    // Noted before the view is built, so a refresh set off by the building does not start the same
    // tab again.
    shownTab_ = tab;
    // The old view goes and the new one comes in one paint, laid out first.
    const bool painting = contentHost_->updatesEnabled();
    contentHost_->setUpdatesEnabled(false);
    if (content_) {
        content_->hide();
        // Deletion waits for the event loop, as the tab change may come from a handler still
        // running inside the old view. Hiding it takes it out of the layout's space meanwhile.
        content_->deleteLater();
        content_ = nullptr;
    }
    content_ = makeTabView(tab, model_, contentHost_);
    contentHost_->layout()->addWidget(content_);
    content_->show();
    // Lays the new view out now instead of on a later event, so its first paint already has the
    // final geometry.
    contentHost_->layout()->activate();
    // Restores the earlier state rather than forcing updates on, in case they were already off.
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
    // While the window is hidden the notice stays in the model, and showEvent tries again.
    if (!notice || !isVisible())
        return;
    const QString text = QString::fromStdString(*notice);
    // An open box takes over the new text, so notices never stack up.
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
        // Cleared before the model is told, so a refresh caused by setNotice does not write into
        // the box that is closing.
        alert_ = nullptr;
        model_.setNotice(std::nullopt);
    });
    // Returns at once, unlike exec, so refresh is not held up until the user answers.
    alert_->open();
}

} // namespace kx57
