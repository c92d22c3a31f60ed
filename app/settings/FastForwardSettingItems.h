#pragma once

#include "app/settings/SettingItem.h"

#include <cstdint>
#include <memory>

namespace tyr {

class ExecSpeed;

// "FastForwardAlways": fast forward may run over unread text too.
class SettingItemFastForwardAlways final : public SettingItemBool {
public:
    explicit SettingItemFastForwardAlways(std::shared_ptr<ExecSpeed> speed);
    bool getBool() const override;
    // A change is stored, lets the fast-forward state check whether a running fast forward may go
    // on, and posts its skippable change; an equal value does nothing.
    void setBool(bool value) override;

private:
    std::shared_ptr<ExecSpeed> m_speed;
};

// "FastForwardAuto": fast forward starts by itself over read text.
class SettingItemFastForwardAuto final : public SettingItemBool {
public:
    explicit SettingItemFastForwardAuto(std::shared_ptr<ExecSpeed> speed);
    bool getBool() const override;
    void setBool(bool value) override;

private:
    std::shared_ptr<ExecSpeed> m_speed;
};

// "FastForwardSpeed": a slider 0 ("Slow") to 10 ("Fast") over the default fast-forward interval v in
// ms: index i gives v = trunc(((10 - i) / 10)^2 x 300 + 0.5) held to 0..10000 (0 gives 300, 5 gives
// 75, 10 gives 0); v reads back as 10 - trunc(sqrt(v / 300) x 10 + 0.5). Indices outside the range
// are taken as they come (11 gives 3, a little slower than the fastest).
class SettingItemFastForwardSpeed final : public SettingItemIntLinear {
public:
    explicit SettingItemFastForwardSpeed(std::shared_ptr<ExecSpeed> speed);
    int32_t getIndex() const override;
    void setIndex(int32_t index) override;

    static int32_t speedForIndex(int32_t index);
    static int32_t indexForSpeed(int32_t speed);

private:
    std::shared_ptr<ExecSpeed> m_speed;
};

}
