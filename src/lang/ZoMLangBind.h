// What the form binding of MultiLangApp needs from a window and its
// controls. The library never sees a toolkit: each program supplies a small
// adapter per control kind (the Qt programs in their own user-interface
// library). Every property is optional: a getter that gives nullopt, or a
// setter that answers false, means the control has no such property, and
// the binding skips it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sub-items of a control that carry their own texts.
enum mlSubItems : int32_t {
    mlSubItems_Buttons = 1,  // toolbar buttons
    mlSubItems_Tabs = 2,     // tabs of a tab strip
    mlSubItems_Bands = 3,    // bands of a cool bar
    mlSubItems_Panels = 4,   // panels of a status bar
};

class MLControl {
public:
    virtual ~MLControl() = default;

    virtual std::string Name() const = 0;
    // Position within a control array; nullopt for a single control.
    virtual std::optional<int32_t> Index() const { return std::nullopt; }
    // Kind of control ("Label", "Toolbar", "Timer" ...); the binding leaves
    // the non-visual kinds alone.
    virtual std::string TypeName() const = 0;
    // False for a control that is never shown on screen.
    virtual bool HasVisible() const { return true; }

    // Texts use CR LF between lines, as dictionary entries do; an adapter
    // whose toolkit uses LF converts both ways.
    virtual std::optional<std::string> Caption() const { return std::nullopt; }
    virtual bool SetCaption(const std::string&) { return false; }
    virtual std::optional<std::string> ToolTipText() const { return std::nullopt; }
    virtual bool SetToolTipText(const std::string&) { return false; }
    virtual std::optional<std::string> FontName() const { return std::nullopt; }
    virtual bool SetFontName(const std::string&) { return false; }
    virtual std::optional<double> FontSize() const { return std::nullopt; }
    virtual bool SetFontSize(double) { return false; }
    // The font of a grid's cells.
    virtual std::optional<std::string> CellFontName() const { return std::nullopt; }
    virtual bool SetCellFontName(const std::string&) { return false; }
    virtual std::optional<double> CellFontSize() const { return std::nullopt; }
    virtual bool SetCellFontSize(double) { return false; }

    // Number of sub-items of that kind; nullopt when the control has none
    // of the kind. Items count from 1.
    virtual std::optional<int32_t> SubCount(mlSubItems) const { return std::nullopt; }
    virtual std::optional<std::string> SubCaption(mlSubItems, int32_t) const { return std::nullopt; }
    virtual bool SetSubCaption(mlSubItems, int32_t, const std::string&) { return false; }
    virtual std::optional<std::string> SubToolTipText(mlSubItems, int32_t) const { return std::nullopt; }
    virtual bool SetSubToolTipText(mlSubItems, int32_t, const std::string&) { return false; }
};

class MLForm {
public:
    virtual ~MLForm() = default;

    virtual std::string Name() const = 0;
    virtual std::optional<std::string> Caption() const { return std::nullopt; }
    virtual bool SetCaption(const std::string&) { return false; }
    virtual std::optional<std::string> FontName() const { return std::nullopt; }
    virtual bool SetFontName(const std::string&) { return false; }
    virtual std::optional<double> FontSize() const { return std::nullopt; }
    virtual bool SetFontSize(double) { return false; }
    // The window's controls in a stable order (the order MKDictString writes).
    virtual std::vector<MLControl*> Controls() = 0;
};

namespace pax {
// A text as a dictionary entry holds it: lone LF and lone CR become CR LF.
std::string ToDictLineBreaks(const std::string& text);
// Font size as the dictionary writes it: "9", "10.5".
std::string FontSizeText(double size);
}  // namespace pax
