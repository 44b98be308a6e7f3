#pragma once

#include "app/model/StudioTab.h"

#include <QAbstractButton>
#include <QFont>

namespace kx57 {

// One tab of the studio's tab bar: symbol and title over an underline that is
// orange while the tab is selected.
class StudioTabButton : public QAbstractButton {
public:
    StudioTabButton(StudioTab tab, QWidget* parent);

    void setSelected(bool selected);
    bool selected() const { return selected_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont titleFont() const;

    StudioTab tab_;
    bool selected_ = false;
};

} // namespace kx57
