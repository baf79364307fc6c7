// The deployment wizard, offscreen, with its boxes and its folder chooser
// answered by the test: a script folder of its own (a copy of the shipped
// MySQL gateway), a private temporary folder, a deployment folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "frmWZInstKelvo.h"

namespace wizardtest {

struct Box {
    std::string Prompt, Title;
    int Buttons;
};

class Harness {
public:
    // dir: the test's own folder; app: the used-URL list (may be null).
    Harness(const std::string& dir, DBApp* app, KelvoMLTextFn mlText = {}) : dir_(dir) {
        namespace fs = std::filesystem;
        fs::create_directories(dir + "/Script");
        fs::copy_file(std::string(KELVO_SCRIPT_DIR) + "/kelvo_mysql.php", dir + "/Script/kelvo_mysql.php",
                      fs::copy_options::overwrite_existing);
        w = std::make_unique<frmWZInstKelvo>(app, std::move(mlText));
        w->ScriptFolder = dir + "/Script";
        w->TempPath = dir + "/temp";
        w->MsgBox = [this](const std::string& p, int b, const std::string& t) {
            boxes.push_back({p, t, b});
            if (answers.empty()) return (b & 7) == 4 ? 7 : 1;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        w->ChooseFolder = [this](const std::string&, const std::string&) { return folder; };
    }

    void Load() {
        w->Load();
        w->show();
        QApplication::processEvents();
    }

    // Steps 1 and 2 with the disk method and a handshake; stops on step 3.
    void ToDiskStep(const std::string& handKey = "s3cret-Key-of-this-test") {
        w->NextStep();
        ASSERT_EQ(w->Wizard().CurrStep(), 2);
        w->LocalOption()->setChecked(true);
        w->HandKeyBox()->setText(QString::fromStdString(handKey));
        w->NextStep();
        ASSERT_EQ(w->Wizard().CurrStep(), 3) << Boxes();
    }

    std::string Boxes() const {
        std::string s;
        for (const Box& b : boxes) s += "[" + b.Title + "] " + b.Prompt + "\n";
        return s;
    }

    std::string dir_;
    std::unique_ptr<frmWZInstKelvo> w;
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::string folder;  // what the folder chooser answers
};

}  // namespace wizardtest
