#pragma once

#include "app/paint/KeptPicture.h"

#include <QScrollBar>

namespace kx57 {

// A scroll bar shown from a picture kept while its position, range and state
// stay the same; hovered or dragged, it paints live.
class KeptScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptPicture kept_;
};

} // namespace kx57
