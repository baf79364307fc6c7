/*
 * Reads tip lines from a text file and steps through them. LoadTips keeps every line that holds
 * more than blanks and tabs. TipCursor starts at a random tip and then moves forward, backward or
 * to another random tip.
 */
#include "TipText.h"

#include "paxFile.h"

int32_t LoadTips(const std::string& path, std::vector<std::string>& tips, std::string& err) {
    tips.clear();
    std::string text;
    const int32_t r = pax::ReadTextFile(path, text, err, paxCodePage_Auto);
    // On a read error the code is returned and the list stays empty.
    if (r != 0) return r;
    std::size_t p = 0;
    // The "<=" keeps a last line that has no newline.
    while (p <= text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(p, e - p);
        // A CR before the newline is dropped, so CRLF files give clean lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) tips.push_back(line);
        p = e + 1;
    }
    return 0;
}

TipCursor::TipCursor(std::vector<std::string> tips, bool IsRandom) : tips_(std::move(tips)), random_(IsRandom) {
    Random();
}

const std::string& TipCursor::Current() const {
    static const std::string none;
    // An empty list yields an empty string.
    return tips_.empty() ? none : tips_[index_];
}

void TipCursor::Random() {
    if (tips_.empty()) return;
    index_ = static_cast<std::size_t>(pax::GetRandNum(0, static_cast<int32_t>(tips_.size()) - 1));
}

void TipCursor::Next() {
    if (tips_.empty()) return;
    if (random_) return Random();
    // Forward from the last tip wraps to the first.
    index_ = (index_ + 1) % tips_.size();
}

void TipCursor::Prev() {
    if (tips_.empty()) return;
    if (random_) return Random();
    // Backward from the first tip wraps to the last.
    index_ = (index_ + tips_.size() - 1) % tips_.size();
}
