#include "app/model/AppModel.h"

#include "app/model/EntryText.h"
#include "app/model/Keys.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kx57 {

namespace {

const GraphWindow standardWindow{-10, 10, -10, 10};

// A calculator page with its studio tab in view.
void showWithStudio(AppModel& model, LCDPage page, StudioTab tab)
{
    model.setPage(page);
    model.setStudioTab(tab);
    model.setStudioVisible(true);
}

} // namespace

// ---------------------------------------------------------------------------
// Key road: each layer (plain, 2nd, ALPHA, a running program) acts on the key's
// identity or on the texts the key table gives it.

void AppModel::press(const CalculatorKey& key)
{
    if (routeBasicKey(key))
        return;

    if (page_ == LCDPage::programs && !second_ && !alpha_) {
        auto n = digit(key.keyId);
        if (n && *n >= 1 && static_cast<std::size_t>(*n) <= programs_.size()) {
            setSelectedProgram(programs_[static_cast<std::size_t>(*n - 1)].id);
            return;
        }
    }
    if (toggleLayer(key.keyId))
        return;
    if (auto text = layerText(key))
        insert(*text);
    else if (!(second_ && pressSecond(key)))
        pressPlain(key);
    publish(second_, false);
    publish(alpha_, false);
}

bool AppModel::toggleLayer(KeyId id)
{
    switch (id) {
    case KeyId::second:
        publish(second_, !second_);
        publish(alpha_, false);
        return true;
    case KeyId::alpha:
        publish(alpha_, !alpha_);
        publish(second_, false);
        return true;
    default:
        return false;
    }
}

std::optional<std::string_view> AppModel::layerText(const CalculatorKey& key) const
{
    if (alpha_ && !key.alphaInput.empty())
        return key.alphaInput;
    if (second_ && key.alternate)
        return *key.alternate;
    return std::nullopt;
}

bool AppModel::pressSecond(const CalculatorKey& key)
{
    switch (key.keyId) {
    case KeyId::mode:
        setPage(LCDPage::home);
        break;
    case KeyId::graph:
    case KeyId::window:
        showWithStudio(*this, LCDPage::table, StudioTab::graph);
        break;
    case KeyId::enter:
        if (!history_.empty() && history_.back().expression.size() <= maximumExpressionBytes) {
            publish(expression_, history_.back().expression);
            setPage(LCDPage::home);
        }
        break;
    case KeyId::on:
        publish(poweredOn_, false);
        break;
    case KeyId::stat:
    case KeyId::yEquals:
        showWithStudio(*this, LCDPage::statistics, StudioTab::data);
        break;
    case KeyId::zoom:
        publish(window_, standardWindow, &AppModel::windowChanged);
        setPage(LCDPage::graph);
        break;
    default:
        return false;
    }
    return true;
}

void AppModel::pressPlain(const CalculatorKey& key)
{
    switch (key.keyId) {
    case KeyId::yEquals:
        showWithStudio(*this, LCDPage::functions, StudioTab::graph);
        break;
    case KeyId::window:
        showWithStudio(*this, LCDPage::window, StudioTab::graph);
        break;
    case KeyId::zoom:
        zoom(0.5);
        setPage(LCDPage::graph);
        break;
    case KeyId::trace:
        publish(trace_, !trace_);
        showWithStudio(*this, LCDPage::graph, StudioTab::graph);
        break;
    case KeyId::graph:
        setPage(LCDPage::graph);
        setStudioTab(StudioTab::graph);
        break;
    case KeyId::mode:
        setPage(LCDPage::mode);
        break;
    case KeyId::del:
        if (!expression_.empty())
            publish(expression_, removeLastCharacter(expression_));
        publish(error_, std::nullopt);
        break;
    case KeyId::clear:
        publish(expression_, std::string());
        publish(error_, std::nullopt);
        setPage(LCDPage::home);
        break;
    case KeyId::enter:
        if (page_ == LCDPage::programs) {
            runProgram(std::nullopt);
        } else if (page_ == LCDPage::mode) {
            setAngleMode(angleMode_ == AngleMode::radians ? AngleMode::degrees : AngleMode::radians);
            save();
        } else {
            evaluate();
        }
        break;
    case KeyId::subtract:
        insert(expression_.empty() ? "Ans-" : "-");
        break;
    case KeyId::on:
        publish(poweredOn_, true);
        setPage(LCDPage::home);
        break;
    case KeyId::math:
        setPage(LCDPage::math);
        break;
    case KeyId::matrix:
        setStudioVisible(true);
        setStudioTab(StudioTab::notebook);
        addExample(linearAlgebraSource());
        break;
    case KeyId::program:
        openPrograms();
        break;
    case KeyId::stat:
        showWithStudio(*this, LCDPage::statistics, StudioTab::data);
        break;
    case KeyId::vars:
        setPage(LCDPage::variables);
        break;
    default:
        if (key.input)
            insert(*key.input);
        break;
    }
}

// ---------------------------------------------------------------------------
// Arrows

void AppModel::arrow(Direction direction)
{
    if (programActive()) {
        basicArrow(direction);
        return;
    }
    switch (page_) {
    case LCDPage::programs: {
        if (programs_.empty())
            return;
        std::size_t i = 0;
        for (std::size_t k = 0; k < programs_.size(); ++k)
            if (selectedProgram_ && programs_[k].id == *selectedProgram_) {
                i = k;
                break;
            }
        if (direction == Direction::up)
            setSelectedProgram(programs_[i == 0 ? 0 : i - 1].id);
        else if (direction == Direction::down)
            setSelectedProgram(programs_[std::min(i + 1, programs_.size() - 1)].id);
        return;
    }
    case LCDPage::graph: {
        double step = (window_.xMax - window_.xMin) / 100;
        double x = traceX_;
        switch (direction) {
        case Direction::left:
            x = x - step;
            break;
        case Direction::right:
            x = x + step;
            break;
        case Direction::up:
            setTraceFunction(std::max<std::int64_t>(traceFunction_ - 1, 0));
            break;
        case Direction::down:
            setTraceFunction(std::min<std::int64_t>(
                traceFunction_ + 1, std::max<std::int64_t>(static_cast<std::int64_t>(functions_.size()) - 1, 0)));
            break;
        }
        x = std::max(x, window_.xMin);
        x = std::min(x, window_.xMax);
        setTraceX(x);
        setTrace(true);
        return;
    }
    case LCDPage::mode:
        setAngleMode(angleMode_ == AngleMode::radians ? AngleMode::degrees : AngleMode::radians);
        save();
        return;
    default:
        recallHistory(direction);
        return;
    }
}

// ---------------------------------------------------------------------------
// Keys and input for a running program

bool AppModel::routeBasicKey(const CalculatorKey& key)
{
    using Kind = TIBasicStatus::Kind;
    if (!programActive())
        return false;
    if (key.keyId == KeyId::on) {
        stopProgram();
        return true;
    }
    Kind kind = basicStatus_.kind();
    if (kind == Kind::running) {
        if (basicMachine_)
            basicMachine_->enqueueKey(key.getKeyCode);
        return true;
    }
    if (kind == Kind::waitingForInput && !basicStatus_.input().choices.empty()) {
        auto n = digit(key.keyId);
        if (n && *n >= 1 && static_cast<std::size_t>(*n) <= basicStatus_.input().choices.size()) {
            submitBasicInput(std::to_string(*n));
            return true;
        }
    }
    if (key.keyId == KeyId::enter) {
        submitBasicInput(std::nullopt);
        return true;
    }
    if (kind == Kind::paused)
        return true;

    // Waiting for Input, Prompt or a Menu answer typed by hand.
    if (toggleLayer(key.keyId))
        return true;
    if (auto text = layerText(key)) {
        appendBasicInput(*text);
    } else {
        switch (key.keyId) {
        case KeyId::clear:
            publish(basicInput_, std::string());
            publish(basicError_, std::nullopt);
            break;
        case KeyId::del:
            if (!basicInput_.empty())
                publish(basicInput_, removeLastCharacter(basicInput_));
            publish(basicError_, std::nullopt);
            break;
        case KeyId::program:
            openPrograms();
            break;
        default:
            if (key.input)
                appendBasicInput(*key.input);
            break;
        }
    }
    publish(second_, false);
    publish(alpha_, false);
    return true;
}

void AppModel::basicArrow(Direction direction)
{
    using Kind = TIBasicStatus::Kind;
    Kind kind = basicStatus_.kind();
    if (kind == Kind::waitingForInput && !basicStatus_.input().choices.empty()) {
        auto count = static_cast<std::int64_t>(basicStatus_.input().choices.size());
        std::int64_t current = 1;
        if (auto typed = wholeInteger(basicInput_))
            current = *typed;
        // Compared before stepping, so that no move can overflow.
        if (direction == Direction::up)
            publish(basicInput_, std::to_string(current <= 1 ? 1 : current - 1));
        else if (direction == Direction::down)
            publish(basicInput_, std::to_string(current >= count ? count : current + 1));
        return;
    }
    if (kind == Kind::running && basicMachine_)
        basicMachine_->enqueueKey(Keys::getKeyCode(direction));
}

void AppModel::appendBasicInput(std::string_view text)
{
    if (basicStatus_.kind() != TIBasicStatus::Kind::waitingForInput)
        return;
    if (basicInput_.size() + text.size() > maximumBasicInputBytes)
        return;
    publish(basicInput_, basicInput_ + std::string(text));
    publish(basicError_, std::nullopt);
}

void AppModel::submitBasicInput(std::optional<std::string> text)
{
    using Kind = TIBasicStatus::Kind;
    Kind kind = basicStatus_.kind();
    if (kind == Kind::paused) {
        resumeProgram();
        return;
    }
    if (kind != Kind::waitingForInput)
        return;
    if (basicMachine_) {
        try {
            basicMachine_->submit(text ? *text : basicInput_);
        } catch (const std::exception& e) {
            publish(basicError_, std::optional<std::string>(e.what()));
            synchronizeBasic();
            return;
        }
    }
    publish(basicInput_, std::string());
    publish(basicError_, std::nullopt);
    synchronizeBasic();
    save();
    scheduleBasicExecution();
}

} // namespace kx57
