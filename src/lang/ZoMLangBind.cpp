// Binding windows to the dictionary: each window has a set named after it,
// each control's texts are entries keyed by the control's name.
#include <cstdio>
#include <functional>

#include "ZoMLang.h"
#include "paxText.h"

namespace pax {

std::string ToDictLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string FontSizeText(double size) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", size);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace pax

namespace {

// Kinds that are never on screen and carry no texts of their own.
bool IsSkippedType(const std::string& type) {
    static const char* const kinds[] = {"CommonDialog", "Inet",    "MAPIMessages", "MSComm",      "MAPISession",
                                        "Timer",        "Winsock", "SysInfo",      "PictureClip", "ImageList"};
    for (const char* k : kinds)
        if (pax::IEquals(type, k)) return true;
    return false;
}

bool Skipped(const MLControl& c) { return !c.HasVisible() || IsSkippedType(c.TypeName()); }

std::string ControlKey(const MLControl& c) {
    std::string k = c.Name();
    if (auto i = c.Index()) k += "(" + std::to_string(*i) + ")";
    return k;
}

// One property at a time: a control that refuses one keeps going.
void Try(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
    }
}

std::optional<double> NumericValue(const std::string& text) {
    if (!pax::IsNumericText(text)) return std::nullopt;
    try {
        return pax::ZoCCur(text).ToDouble();
    } catch (...) {
        return std::nullopt;
    }
}

// An entry's text as one dictionary line: texts with line breaks go between
// "<!--" and "-->" so that the reader joins their lines again.
std::string EntryText(const std::string& text) {
    std::string t = pax::ToDictLineBreaks(text);
    if (t.find("\r\n") != std::string::npos) return "<!--" + t + "-->";
    return t;
}

void Line(std::string& out, const std::string& key, const std::string& value) {
    out += "[" + key + "]=" + value + "\r\n";
}

const char* SubName(mlSubItems kind) {
    switch (kind) {
    case mlSubItems_Buttons:
        return "Buttons";
    case mlSubItems_Tabs:
        return "Tabs";
    case mlSubItems_Bands:
        return "Bands";
    case mlSubItems_Panels:
        return "Panels";
    }
    return "";
}

// Which texts each kind of sub-item carries.
bool SubHasCaption(mlSubItems kind) { return kind != mlSubItems_Panels; }
bool SubHasToolTip(mlSubItems kind) { return kind != mlSubItems_Bands; }

constexpr mlSubItems kSubKinds[] = {mlSubItems_Buttons, mlSubItems_Tabs, mlSubItems_Bands, mlSubItems_Panels};

std::string SubKey(const std::string& name, mlSubItems kind, int32_t i, const char* what) {
    return name + "_" + SubName(kind) + "(" + std::to_string(i) + ")_" + what;
}

}  // namespace

void MultiLangApp::BindForm(const std::string& FormName) {
    RunOpt("BindForm", [&] {
        std::string tag = "<" + FormName + ">";
        if (bindFormList_.find(tag) == std::string::npos) bindFormList_ = tag + bindFormList_;
    });
}

void MultiLangApp::ClearBindForm() {
    RunOpt("ClearBindForm", [&] { bindFormList_.clear(); });
}

int32_t MultiLangApp::RefreshBindForm(MLForm& frmAny, bool IsFont) {
    RunOpt("RefreshBindForm", [&] {
        const std::string name = frmAny.Name();
        if (bindFormList_.find("<" + name + ">") == std::string::npos) Fail("Form not Binded!");
        auto set = sets_.items_.TryItem(name);
        if (!set) Fail(" MultiLang Set not found(<" + name + ">)");
        const auto& items = set->items_.items_;
        auto text = [&](const std::string& key) -> const std::string* {
            auto item = items.TryItem(key);
            return item ? &item->Value() : nullptr;
        };

        if (auto v = text("Me_Caption")) Try([&] { frmAny.SetCaption(*v); });
        if (auto v = text("Me_FontName")) Try([&] { frmAny.SetFontName(pax::Trim(*v)); });
        if (auto v = text("Me_FontSize"))
            if (auto n = NumericValue(*v)) Try([&] { frmAny.SetFontSize(*n); });

        for (MLControl* c : frmAny.Controls()) {
            if (!c || Skipped(*c)) continue;
            const std::string key = ControlKey(*c);
            if (auto v = text(key + "_Caption")) Try([&] { c->SetCaption(*v); });
            if (auto v = text(key + "_ToolTipText")) Try([&] { c->SetToolTipText(*v); });
            if (IsFont) {
                if (auto v = text(key + "_FontName")) Try([&] { c->SetFontName(pax::Trim(*v)); });
                if (auto v = text(key + "_FontSize"))
                    if (auto n = NumericValue(*v)) Try([&] { c->SetFontSize(*n); });
                if (auto v = text(key + "_CellFontName")) Try([&] { c->SetCellFontName(pax::Trim(*v)); });
                if (auto v = text(key + "_CellFontSize"))
                    if (auto n = NumericValue(*v)) Try([&] { c->SetCellFontSize(*n); });
            }
            const std::string plain = c->Name();
            for (mlSubItems kind : kSubKinds) {
                std::optional<int32_t> count;
                Try([&] { count = c->SubCount(kind); });
                if (!count) continue;
                for (int32_t i = 1; i <= *count; ++i) {
                    if (SubHasCaption(kind))
                        if (auto v = text(SubKey(plain, kind, i, "Caption")))
                            Try([&] { c->SetSubCaption(kind, i, *v); });
                    if (SubHasToolTip(kind))
                        if (auto v = text(SubKey(plain, kind, i, "ToolTipText")))
                            Try([&] { c->SetSubToolTipText(kind, i, *v); });
                }
            }
        }
    });
    return OptStatus();
}

std::string MultiLangApp::MKDictString(MLForm& frmAny, bool IsFont) {
    return RunOpt("MKDictString", [&] {
        std::string out = "{" + frmAny.Name() + "}\r\n";
        Line(out, "Me_Caption", EntryText(frmAny.Caption().value_or("")));
        Line(out, "Me_FontName", frmAny.FontName().value_or(""));
        auto size = frmAny.FontSize();
        Line(out, "Me_FontSize", size ? pax::FontSizeText(*size) : std::string());

        for (MLControl* c : frmAny.Controls()) {
            if (!c || Skipped(*c)) continue;
            const std::string key = ControlKey(*c);
            if (auto v = c->Caption()) Line(out, key + "_Caption", EntryText(*v));
            if (auto v = c->ToolTipText()) Line(out, key + "_ToolTipText", EntryText(*v));
            if (IsFont) {
                if (auto v = c->FontName()) Line(out, key + "_FontName", *v);
                if (auto v = c->FontSize()) Line(out, key + "_FontSize", pax::FontSizeText(*v));
                if (auto v = c->CellFontName()) Line(out, key + "_CellFontName", *v);
                if (auto v = c->CellFontSize()) Line(out, key + "_CellFontSize", pax::FontSizeText(*v));
            }
            const std::string plain = c->Name();
            for (mlSubItems kind : kSubKinds) {
                auto count = c->SubCount(kind);
                if (!count) continue;
                for (int32_t i = 1; i <= *count; ++i) {
                    if (SubHasCaption(kind))
                        Line(out, SubKey(plain, kind, i, "Caption"), EntryText(c->SubCaption(kind, i).value_or("")));
                    if (SubHasToolTip(kind))
                        Line(out, SubKey(plain, kind, i, "ToolTipText"),
                             EntryText(c->SubToolTipText(kind, i).value_or("")));
                }
            }
        }
        return out;
    });
}
