#pragma once

#include "app/model/ChangeSet.h"
#include "app/model/StudioTab.h"

#include <QEasingCurve>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QAbstractButton;
class QLabel;
class QVariantAnimation;

namespace kx57 {

class AppModel;
class FadeCover;
class StatusDot;

// The window's root view: the calculator column, and beside it (while the
// studio is shown) the scientific studio with its tab bar, the selected tab's
// view and a status line. Model notices come up in the "Workspace" alert.
class WorkspaceView : public QWidget {
    Q_OBJECT

public:
    explicit WorkspaceView(AppModel& model, QWidget* parent = nullptr);

    // Parts the tests and the shell look at.
    QAbstractButton* studioToggle() const { return toggle_; }
    QAbstractButton* tabButton(StudioTab tab) const;
    QWidget* tabContent() const { return content_; }
    QWidget* studioColumn() const { return studio_; }
    QWidget* calculatorColumn() const { return calculator_; }
    QString statusText() const;
    QColor pythonDotColour() const; // the header dot: orange while a cell runs
    QMessageBox* noticeAlert() const { return alert_; }

    // The scale of the face for a face area of the given size.
    static double faceScale(double width, double height);

    // The studio toggle's transition: the studio column fades in or out and
    // the calculator column moves to its new width, over 0.2 s, easing in
    // and out. The window's resize that goes with it takes the same pace.
    static constexpr int studioTransitionMs = 200;
    static QEasingCurve studioTransitionCurve();
    // The transition under way, none when the columns stand still.
    QVariantAnimation* columnTransition() const;
    // The studio column's opacity: 1 but while it fades.
    double studioOpacity() const;

    // The tab's own view, built anew each time the tab is selected.
    static QWidget* makeTabView(StudioTab tab, AppModel& model, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh(ChangeSet changes = ChangeSet::all());
    void showTab(StudioTab tab);
    void showNotice();
    void placeColumns(bool studio);
    void startColumnTransition(bool studio);
    void stopColumnTransition();

    QWidget* makeStudioColumn();
    QWidget* makeStudioHeader();
    QWidget* makeTabBar();
    QWidget* makeStatusBar();

    AppModel& model_;
    QWidget* calculator_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* studio_ = nullptr;
    QWidget* studioHost_ = nullptr;
    QAbstractButton* toggle_ = nullptr;
    std::array<QAbstractButton*, allStudioTabs.size()> tabs_{};
    QWidget* contentHost_ = nullptr;
    QWidget* content_ = nullptr;
    std::optional<StudioTab> shownTab_;
    StatusDot* pythonDot_ = nullptr;
    QLabel* status_ = nullptr;
    QPointer<QMessageBox> alert_;
    std::optional<bool> shownStudio_;
    bool toggling_ = false; // the change under way comes from the toggle
    QPointer<QVariantAnimation> columnTransition_;
    QPointer<FadeCover> studioFade_;
};

} // namespace kx57
