// A Qt window as MultiLangApp's form binding sees it (MLForm): the window's
// title and font, and its named widgets and actions as controls, each
// through a small adapter for its kind:
//
//   labels, buttons, check and radio boxes  caption, tool tip, font
//   group boxes, dock widgets, menus        caption (title), tool tip, font
//   actions (menu items)                    caption, tool tip, font
//   tool bars                               "Buttons": one per action, in order
//   tab widgets and tab bars                "Tabs"
//   status bars                             "Panels": the widgets put in it, in order
//   item views                              tool tip, font, cell font
//   other widgets                           tool tip, font
//
// Only objects with a name take part ("qt_..." names are Qt's own). A
// control that belongs to a control array carries the dynamic property
// "mlIndex" (an int); its keys read name + "(" + index + ")". Qt separates
// lines with LF; the adapters give and take texts with CR LF.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "ZoMLangBind.h"

class QtMLForm final : public MLForm {
public:
    explicit QtMLForm(QWidget* window);
    ~QtMLForm() override;

    std::string Name() const override;
    std::optional<std::string> Caption() const override;
    bool SetCaption(const std::string& text) override;
    std::optional<std::string> FontName() const override;
    bool SetFontName(const std::string& name) override;
    std::optional<double> FontSize() const override;
    bool SetFontSize(double size) override;
    // Collected anew on every call: the window's named widgets and actions
    // in the order of the object tree.
    std::vector<MLControl*> Controls() override;

private:
    QPointer<QWidget> window_;
    std::vector<std::unique_ptr<MLControl>> controls_;
};
