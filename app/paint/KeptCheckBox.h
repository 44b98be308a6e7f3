#pragma once

#include "app/paint/KeptPicture.h"

#include <QCheckBox>

namespace kx57 {

// A switch on a white row, shown from a picture kept while its state stays
// the same; hovered, held or focused, it paints live.
class KeptCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptPicture kept_;
};

} // namespace kx57
