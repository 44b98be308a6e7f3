#pragma once

#include "app/model/AppModel.h"
#include "app/model/BasicScheduler.h"
#include "app/model/Keys.h"

#include <QApplication>
#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>

namespace kx57::testing {

// Holds the next program slice until the test runs it, so a program stays
// running as long as a test needs.
class HeldScheduler : public BasicScheduler {
public:
    void schedule(std::chrono::milliseconds, std::function<void()> slice) override { slice_ = std::move(slice); }
    void cancel() override { slice_ = nullptr; }
    bool pending() const override { return static_cast<bool>(slice_); }
    void runNext()
    {
        auto slice = std::move(slice_);
        slice_ = nullptr;
        if (slice)
            slice();
    }

private:
    std::function<void()> slice_;
};

// A model without a workspace file whose program slices wait for the test.
inline std::unique_ptr<AppModel> makeModel(HeldScheduler** scheduler = nullptr)
{
    auto model = std::make_unique<AppModel>(false);
    auto held = std::make_unique<HeldScheduler>();
    if (scheduler)
        *scheduler = held.get();
    model->setBasicScheduler(std::move(held));
    return model;
}

inline void pressTitle(AppModel& model, const std::string& title) { model.press(Keys::key(title)); }

// Starts a program of the given source and leaves it running (or waiting).
inline void startProgram(AppModel& model, const std::string& name, const std::string& source)
{
    model.createProgram(name, source);
    model.runProgram();
}

inline void settle() { QCoreApplication::processEvents(); }

} // namespace kx57::testing
