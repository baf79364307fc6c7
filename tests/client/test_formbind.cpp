// Binding windows to the dictionary, on windows in memory and real
// dictionary files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "ZoMLang.h"

namespace fs = std::filesystem;

namespace {

// A control with whatever properties a test gives it.
class FakeControl : public MLControl {
public:
    // Each optional property stands for one the control may lack: a setter changes only a property
    // that is already present, even if empty, and returns false otherwise, while the form's
    // setters always succeed.
    FakeControl(std::string name, std::string type) : name_(std::move(name)), type_(std::move(type)) {}
    std::string Name() const override { return name_; }
    std::optional<int32_t> Index() const override { return index; }
    std::string TypeName() const override { return type_; }
    bool HasVisible() const override { return visible; }
    std::optional<std::string> Caption() const override { return caption; }
    bool SetCaption(const std::string& t) override { return caption ? (caption = t, true) : false; }
    std::optional<std::string> ToolTipText() const override { return tip; }
    bool SetToolTipText(const std::string& t) override { return tip ? (tip = t, true) : false; }
    std::optional<std::string> FontName() const override { return font; }
    bool SetFontName(const std::string& t) override { return font ? (font = t, true) : false; }
    std::optional<double> FontSize() const override { return size; }
    bool SetFontSize(double s) override { return size ? (size = s, true) : false; }
    // A kind the test never filled reports no count; a filled kind reports its vector's length, so
    // three toolbar buttons give 3.
    std::optional<int32_t> SubCount(mlSubItems k) const override {
        auto it = subs.find(k);
        if (it == subs.end()) return std::nullopt;
        return static_cast<int32_t>(it->second.size());
    }
    // Sub-items are numbered from 1, so i = 1 reads element 0 of the kind's vector.
    std::optional<std::string> SubCaption(mlSubItems k, int32_t i) const override { return subs.at(k)[i - 1].first; }
    // Writes the caption half of the pair and always reports success.
    bool SetSubCaption(mlSubItems k, int32_t i, const std::string& t) override { return subs[k][i - 1].first = t, true; }
    std::optional<std::string> SubToolTipText(mlSubItems k, int32_t i) const override {
        return subs.at(k)[i - 1].second;
    }
    bool SetSubToolTipText(mlSubItems k, int32_t i, const std::string& t) override {
        return subs[k][i - 1].second = t, true;
    }

    // An empty index means the control is not an array member; otherwise its dictionary key reads
    // like "lblTitle(2)".
    std::optional<int32_t> index;
    bool visible = true;
    std::optional<std::string> caption, tip, font;
    std::optional<double> size;
    // Each pair holds a sub-item's caption first and its tool tip second.
    std::map<mlSubItems, std::vector<std::pair<std::string, std::string>>> subs;

private:
    std::string name_, type_;
};

// A window whose caption, font name and size are always present, so every setter succeeds.
class FakeForm : public MLForm {
public:
    explicit FakeForm(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    std::optional<std::string> Caption() const override { return caption; }
    bool SetCaption(const std::string& t) override { return caption = t, true; }
    std::optional<std::string> FontName() const override { return font; }
    bool SetFontName(const std::string& t) override { return font = t, true; }
    std::optional<double> FontSize() const override { return size; }
    bool SetFontSize(double s) override { return size = s, true; }
    std::vector<MLControl*> Controls() override {
        std::vector<MLControl*> v;
        for (auto& c : controls) v.push_back(c.get());
        return v;
    }
    // The reference stays valid after later Add calls, because the vector holds pointers and
    // growing it moves only those.
    FakeControl& Add(const std::string& name, const std::string& type) {
        controls.push_back(std::make_unique<FakeControl>(name, type));
        return *controls.back();
    }

    // These defaults are the values MKDictString is expected to write as the Me_ entries of an
    // untouched form.
    std::string caption = "窗口", font = "Sans";
    double size = 9;
    std::vector<std::unique_ptr<FakeControl>> controls;

private:
    std::string name_;
};

class Bind : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so it needs the writable buffer of t, not a copy.
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "kelvo-bind-XXXXXX").string();
        dir = mkdtemp(t.data());
        // The library's log goes into the test folder, which TearDown removes.
        MultiLangApp::SetIniItem("LogFilePath", (dir / "ZoMLang.log").string());
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
    // Loads a dictionary "Kelvo_2052.ml" holding text.
    void Load(const std::string& text) {
        // Binary mode keeps the CRLF line ends exactly as the test wrote them, and trunc drops any
        // dictionary left by an earlier Load in the same test.
        std::ofstream(dir / "Kelvo_2052.ml", std::ios::binary | std::ios::trunc) << text;
        ASSERT_EQ(ml.LoadDictFile(dir.string() + "/", "Kelvo", 2052), 0) << ml.OptString();
    }
    fs::path dir;
    MultiLangApp ml;
};

}  // namespace

TEST_F(Bind, BindFormListKeepsEachNameOnceMostRecentFirst) {
    ml.BindForm("frmMain");
    ml.BindForm("frmAbout");
    ml.BindForm("frmMain");
    // The second frmMain bind adds nothing, so frmAbout, bound after the first one, stays in
    // front.
    EXPECT_EQ(ml.BindFormList(), "<frmAbout><frmMain>");
    ml.ClearBindForm();
    EXPECT_EQ(ml.BindFormList(), "");
}

TEST_F(Bind, RefreshWritesTheWindowsTexts) {
    Load("{frmMain}\r\n"
         "[Me_Caption]=Kelvo Browser\r\n"
         "[Me_FontName]=  DejaVu Sans  \r\n"
         "[Me_FontSize]=10.5\r\n"
         "[lblTitle(2)_Caption]=Second title\r\n"
         "[lblTitle_Caption]=not for the array member\r\n"
         "[tbMain_Buttons(1)_ToolTipText]=New\r\n"
         "[tbMain_Buttons(2)_ToolTipText]=Open\r\n"
         "[tbMain_Buttons(3)_ToolTipText]=Save\r\n"
         "[tsRight_Tabs(2)_Caption]=Messages\r\n"
         "[sbBottom_Panels(1)_ToolTipText]=State\r\n"
         "[cmdOK_FontName]=Serif\r\n"
         "[tmrMain_Caption]=never\r\n");
    FakeForm form("frmMain");
    auto& lbl = form.Add("lblTitle", "Label");
    // With index 2, only the "(2)" entry applies to this label, and the unindexed lblTitle entry
    // is left out.
    lbl.index = 2;
    lbl.caption = "标题";
    auto& tb = form.Add("tbMain", "Toolbar");
    tb.subs[mlSubItems_Buttons] = {{"", "新建"}, {"", "打开"}, {"", "保存"}};
    auto& ts = form.Add("tsRight", "TabStrip");
    // The dictionary names only tab 2, so tab 1 keeps its own caption "网格".
    ts.subs[mlSubItems_Tabs] = {{"网格", ""}, {"消息", ""}};
    auto& sb = form.Add("sbBottom", "StatusBar");
    sb.subs[mlSubItems_Panels] = {{"", "状态"}};
    auto& ok = form.Add("cmdOK", "CommandButton");
    ok.caption = "确定";
    ok.font = "Sans";
    auto& tmr = form.Add("tmrMain", "Timer");
    tmr.caption = "t";

    // No window is bound yet, so the refresh fails and writes nothing.
    EXPECT_EQ(ml.RefreshBindForm(form, false), -1);
    EXPECT_EQ(ml.OptString(), "Form not Binded!");

    ml.BindForm("frmMain");
    ASSERT_EQ(ml.RefreshBindForm(form, false), 0) << ml.OptString();
    EXPECT_EQ(form.caption, "Kelvo Browser");
    EXPECT_EQ(form.font, "DejaVu Sans");  // the window's font applies without IsFont
    // The dictionary's "10.5" is read as a number, and the spaces around the font name are
    // dropped.
    EXPECT_DOUBLE_EQ(form.size, 10.5);
    EXPECT_EQ(*lbl.caption, "Second title");
    EXPECT_EQ(tb.subs[mlSubItems_Buttons][0].second, "New");
    EXPECT_EQ(tb.subs[mlSubItems_Buttons][2].second, "Save");
    EXPECT_EQ(ts.subs[mlSubItems_Tabs][1].first, "Messages");
    EXPECT_EQ(ts.subs[mlSubItems_Tabs][0].first, "网格");
    EXPECT_EQ(sb.subs[mlSubItems_Panels][0].second, "State");
    EXPECT_EQ(*ok.font, "Sans");  // control fonts only with IsFont
    // The timer keeps "t" although the dictionary has a caption for it.
    EXPECT_EQ(*tmr.caption, "t");

    // A true second argument also applies the fonts of the controls.
    ASSERT_EQ(ml.RefreshBindForm(form, true), 0);
    EXPECT_EQ(*ok.font, "Serif");

    FakeForm other("frmAbout");
    ml.BindForm("frmAbout");
    // frmAbout is bound but the dictionary has no {frmAbout} set.
    EXPECT_EQ(ml.RefreshBindForm(other, false), -1);
    EXPECT_EQ(ml.OptString(), " MultiLang Set not found(<frmAbout>)");
}

TEST_F(Bind, MKDictStringWritesTheWindowAsASet) {
    FakeForm form("frmTip");
    auto& lbl = form.Add("lblTip", "Label");
    lbl.caption = "第一行\n第二行";  // a toolkit that separates lines with LF
    lbl.tip = "提示";
    auto& lst = form.Add("lstTips", "ListBox");
    lst.tip = "";
    lst.font = "Sans";
    lst.size = 9;
    auto& tb = form.Add("tbTip", "Toolbar");
    tb.index = 1;
    tb.tip = "工具";
    tb.subs[mlSubItems_Buttons] = {{"", "下一条"}};
    // Neither the timer nor the invisible control appears in the expected set.
    form.Add("tmrTip", "Timer").caption = "x";
    auto& hidden = form.Add("dlgFile", "Other");
    hidden.visible = false;
    hidden.caption = "y";

    // A caption with line breaks is wrapped in <!-- --> with CRLF ends, an empty tool tip is still
    // written, and a toolbar button's empty caption gets its own line.
    EXPECT_EQ(ml.MKDictString(form, false),
              "{frmTip}\r\n"
              "[Me_Caption]=窗口\r\n"
              "[Me_FontName]=Sans\r\n"
              "[Me_FontSize]=9\r\n"
              "[lblTip_Caption]=<!--第一行\r\n第二行-->\r\n"
              "[lblTip_ToolTipText]=提示\r\n"
              "[lstTips_ToolTipText]=\r\n"
              "[tbTip(1)_ToolTipText]=工具\r\n"
              "[tbTip_Buttons(1)_Caption]=\r\n"
              "[tbTip_Buttons(1)_ToolTipText]=下一条\r\n");
    const std::string withFonts = ml.MKDictString(form, true);
    // The list's font lines come right after its tool tip; lblTip has no font and gets none.
    EXPECT_NE(withFonts.find("[lstTips_FontName]=Sans\r\n[lstTips_FontSize]=9\r\n"), std::string::npos);
}

TEST_F(Bind, AMultiLineCaptionSurvivesTheRoundTrip) {
    FakeForm form("frmMain");
    auto& lbl = form.Add("lblNote", "Label");
    lbl.caption = "第一行\r\n第二行";
    const std::string set = ml.MKDictString(form, false);
    // Changing the caption makes the refresh's restore of the CRLF text visible.
    lbl.caption = "changed";
    Load(set);
    ml.BindForm("frmMain");
    ASSERT_EQ(ml.RefreshBindForm(form, false), 0);
    EXPECT_EQ(*lbl.caption, "第一行\r\n第二行");
}
