// A Qt dialog as the wizard framework sees it (WZForm): its widgets found
// by object name, the step panels as the widgets named "picStep" that
// carry the control-array index in the dynamic property "mlIndex" (the
// same convention as the dictionary binding). Positions are converted
// between pixels and twips (15 twips a pixel). The cancel role, which Qt
// buttons do not have, is kept in the dynamic property "wzCancel"; the
// dialog decides what Escape does with it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "paxWizard.h"

class QtWZForm final : public WZForm {
public:
    static constexpr int32_t kTwipsPerPixel = 15;

    explicit QtWZForm(QWidget* window);
    ~QtWZForm() override;

    WZControl* Control(std::string_view name) override;
    WZControl* StepPanel(int32_t index) override;
    int32_t Height() const override;
    void SetHeight(int32_t twips) override;
    int32_t ScaleHeight() const override;

    // True when the widget holds the cancel role.
    static bool IsCancelButton(const QWidget* w);

private:
    class Ctl;
    WZControl* Adapter(QWidget* w);

    QPointer<QWidget> window_;
    std::map<QWidget*, std::unique_ptr<Ctl>> adapters_;
};
