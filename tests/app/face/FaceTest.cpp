#include "app/face/CalculatorKeyButton.h"
#include "app/face/CalculatorKeyStyle.h"
#include "app/face/CalculatorView.h"
#include "app/face/DirectionPad.h"
#include "app/face/LCDView.h"

#include "FaceTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kx57;
using namespace kx57::testing;

TEST(Face, SmokeGrab)
{
    auto model = makeModel();
    CalculatorView face(*model);
    face.show();
    model->setShortcutsVisible(std::getenv("KX57_FACE_BADGES") != nullptr);
    if (const char* path = std::getenv("KX57_FACE_PNG"))
        face.grab().save(path, "PNG");
    EXPECT_GT(face.naturalHeight(), 850);
    EXPECT_LT(face.naturalHeight(), 940);
}
