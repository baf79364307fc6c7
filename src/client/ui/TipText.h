// Tips of the day, shared by the browser and the coordinator: the tip file
// read into its tips, and a cursor walking them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The tips of a tip file: one a line (GB18030 or UTF-8); blank lines are no
// tips. 0, or the read error number with its text.
int32_t LoadTips(const std::string& path, std::vector<std::string>& tips, std::string& err);

// Walks a tip list: starts at a random tip; Next and Prev step with
// wrap-around, or pick a random tip each time in random mode.
class TipCursor {
public:
    TipCursor(std::vector<std::string> tips, bool IsRandom);
    bool Empty() const noexcept { return tips_.empty(); }
    std::size_t Index() const noexcept { return index_; }
    std::size_t Count() const noexcept { return tips_.size(); }
    const std::string& Current() const;
    void Next();
    void Prev();
    void SetIndex(std::size_t i) {
        if (!tips_.empty()) index_ = i % tips_.size();
    }

private:
    void Random();
    std::vector<std::string> tips_;
    bool random_;
    std::size_t index_ = 0;
};
