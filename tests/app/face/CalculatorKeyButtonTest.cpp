#include "app/face/CalculatorKeyButton.h"
#include "app/face/CalculatorView.h"

#include "FaceTestSupport.h"

#include <QImage>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace kx57;
using namespace kx57::testing;

namespace {

// The face as painted on the GUI thread alone: grabbed without being shown,
// its keys never draw ahead.
QImage paintedHere(AppModel& model, double scale)
{
    CalculatorView face(model);
    face.setScale(scale);
    const QImage image = face.grab().toImage();
    for (CalculatorKeyButton* key : face.keyButtons())
        EXPECT_FALSE(key->firstPictureDrawnAhead()) << key->key().title;
    return image;
}

} // namespace

// The first pictures of the keys come from other threads while the window is
// shown; they must be the very pixels the GUI thread paints, and a face
// scaled again before its first paint must not show pictures of the old scale.
TEST(KeyCapsDrawnAhead, MatchThePixelsPaintedOnTheGuiThread)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "keys are drawn ahead only with a processor to spare";
    struct Case {
        double shownAt;
        double paintedAt;
        bool secondArmed;
    };
    for (const Case c : {Case{0.9, 0.9, false}, Case{1.0, 1.0, true}, Case{0.9, 0.75, false}}) {
        auto model = makeModel();
        if (c.secondArmed)
            model->press(Keys::key("2nd"));
        const QImage expected = paintedHere(*model, c.paintedAt);

        CalculatorView face(*model);
        face.setScale(c.shownAt);
        face.show();
        face.setScale(c.paintedAt); // before any event: the first paint is at this scale
        QTest::qWait(50);
        const bool reused = c.shownAt == c.paintedAt;
        for (CalculatorKeyButton* key : face.keyButtons())
            EXPECT_EQ(key->firstPictureDrawnAhead(), reused) << key->key().title << " at " << c.paintedAt;
        EXPECT_EQ(face.grab().toImage(), expected) << c.shownAt << " -> " << c.paintedAt;
    }
}

// Keys destroyed while their pictures are still being drawn wait for them:
// nothing is left drawing after the face is gone.
TEST(KeyCapsDrawnAhead, AFaceClosedBeforeItsFirstPaintLeavesNothingRunning)
{
    auto model = makeModel();
    for (int i = 0; i < 5; ++i) {
        auto face = std::make_unique<CalculatorView>(*model);
        face->show();
        face.reset();
    }
    SUCCEED();
}
