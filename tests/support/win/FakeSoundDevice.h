#pragma once
// A sound device with as many channels as a test wants, whose reads can fail: the real mixer
// under Wine has one level for all channels and never fails.
#include <gtest/gtest.h>

#include <vector>

#include "platform/VolumeController.h"

namespace glimra::test {

class TFakeSoundDevice : public TVolumeBackend {
public:
    explicit TFakeSoundDevice(std::vector<double> levels) : levels_(std::move(levels)) {}
    const char* Name() const noexcept override { return "fake"; }
    std::vector<double> Channels() const override {
        return readable ? levels_ : std::vector<double>{};
    }
    void SetChannels(const std::vector<double>& levels) override {
        levels_ = levels;
        ++writes;
    }
    const std::vector<double>& Levels() const { return levels_; }
    bool readable = true;
    int writes = 0;

private:
    std::vector<double> levels_;
};

inline void ExpectLevels(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "channel " << i;
}

} // namespace glimra::test
