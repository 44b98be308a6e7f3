#pragma once

#include "app/face/LCDText.h"
#include "app/model/ChangeSet.h"
#include "app/model/LCDPage.h"
#include "app/paint/PaintCache.h"
#include "core/engine/AngleMode.h"
#include "core/engine/GraphWindow.h"
#include "core/engine/VariableTable.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx57 {

class AppModel;
class BasicLCDView;
class BasicLibraryLCDView;
class PlotCanvas;

// The calculator's screen: status bar, hairline and the current page, all drawn
// from the model. The graph page is the plot canvas and the two program pages
// are their own views; the other pages are drawn here, with their buttons
// (angle modes, math items, variables) hit-tested on the drawn text.
class LCDView : public QWidget {
    Q_OBJECT

public:
    explicit LCDView(AppModel& model, QWidget* parent = nullptr);

    static constexpr double padding = 11;
    // Lines of the entry shown on the home page; a longer entry shows its end.
    static constexpr int entryLines = 2;

    void setScale(qreal scale);
    qreal scale() const { return scale_; }

    // What the status bar shows, left to right (the battery symbol aside).
    QStringList statusTexts() const;
    // The texts the current page draws, in order; empty on the graph and program
    // pages and while the calculator is off.
    std::vector<LCDText> pageItems() const;
    QStringList pageTexts() const;
    // The view showing the current page when another view draws it (graph,
    // programs, program), else none; none while off.
    QWidget* screen() const;
    // One button of the mode page.
    LCDText modeButton(const QString& title, AngleMode mode, const QFont& font) const;

    PlotCanvas* plot() const { return plot_; }
    BasicLibraryLCDView* library() const { return library_; }
    BasicLCDView* programScreen() const { return program_; }

    // The page's area in pixels.
    QRectF pageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // What this view draws of the model: a change of anything else draws nothing.
    struct Look {
        bool poweredOn = false;
        LCDPage page = LCDPage::home;
        AngleMode angleMode = AngleMode::radians;
        bool second = false;
        bool alpha = false;
        bool paused = false;
        // Only what the current page shows; the rest stays empty.
        std::vector<std::pair<std::string, std::string>> recent; // home: the last two entries
        std::string expression;
        std::optional<std::string> error;
        std::vector<std::string> functions; // functions page; the table's first function
        GraphWindow window{0, 0, 0, 0};
        VariableTable variables; // table and variables pages
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look look() const;
    void follow(ChangeSet changes = ChangeSet::all());
    void sync();
    double statusHeight() const;
    std::vector<LCDText> homePage(const QRectF& area) const;
    std::vector<LCDText> variablesPage(const QRectF& area) const;
    double variablesContentHeight(const std::vector<LCDText>& items, const QRectF& area) const;
    int itemAt(const QPointF& point) const;

    QPointer<AppModel> model_;
    qreal scale_ = 1;
    PlotCanvas* plot_ = nullptr;
    BasicLibraryLCDView* library_ = nullptr;
    BasicLCDView* program_ = nullptr;
    std::optional<Look> shown_;
    double scroll_ = 0;     // variables page, transient
    int pressed_ = -1;      // item under a press
    PaintCache background_;
};

} // namespace kx57
